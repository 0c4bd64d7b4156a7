#include "ui/data_location.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_system.h"
#include "runtime/convert.h"

namespace zv::ui {

namespace {
// The last two rules, the same everywhere: the folder exists and the settings table can hold it.
LocationCheck existingAndStorable(const std::string& path) {
    if (!platform::folderExists(path))
        return {"", "System Could Not Find Location of VU-Voda Data ! ( " + path + " )"};
    if (path.size() > kLocationWidth)
        return {"", "Location of VU-Voda Data is too long to be stored: at most " +
                        std::to_string(kLocationWidth) + " characters ! ( " + path + " )"};
    return {path, ""};
}
}  // namespace

#ifndef _WIN32
namespace {
constexpr std::string_view kDataFolder = "ST_DB";

bool isDataFolderName(std::string_view name) {
    return name.size() == kDataFolder.size() && rt::upper(name) == kDataFolder;
}

// The name under which the data folder `wanted` (ST_DB in some case) lies in `parent`: `wanted`
// itself when it is there, else the first folder whose name matches it in any case, else
// `wanted` (the existence test reports it missing).
std::string spelledOnDisk(const std::string& parent, const std::string& wanted) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(parent + wanted, ec)) return wanted;
    std::string found;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isDataFolderName(name) && it->is_directory(ec) && (found.empty() || name < found))
            found = name;
    }
    return found.empty() ? wanted : found;
}
}  // namespace
#endif

#ifdef _WIN32
// Windows: upper case, backslashes, and nothing that starts at a network resource or at the
// root of no drive. A path starting with "/" is refused like one starting with "\": Windows
// reads "//server/share" as a network path too.
LocationCheck checkDataLocation(std::string_view typed) {
    std::string path = rt::upper(rt::trim(typed));
    if (path.empty()) return {"", kEmptyLocationMessage};
    if (path.front() == '\\' || path.front() == '/') return {"", kNetworkLocationMessage};
    if (path.back() != '\\') path += '\\';
    if (!path.ends_with("\\ST_DB\\")) path += "ST_DB\\";
    return existingAndStorable(path);
}
#else
LocationCheck checkDataLocation(std::string_view typed) {
    std::string path = rt::trim(typed);
    if (path.empty()) return {"", kEmptyLocationMessage};
    if (path.front() == '\\') return {"", kNetworkLocationMessage};
    while (path.size() > 1 && path.back() == '/') path.pop_back();

    std::string parent = path.back() == '/' ? path : path + "/";
    std::string wanted(kDataFolder);
    if (const size_t slash = path.rfind('/'); slash != std::string::npos) {
        if (const std::string last = path.substr(slash + 1); isDataFolderName(last)) {
            parent = path.substr(0, slash + 1);
            wanted = last;
        }
    } else if (isDataFolderName(path)) {
        parent.clear();
        wanted = path;
    }
    path = parent + spelledOnDisk(parent.empty() ? "./" : parent, wanted) + "/";

    return existingAndStorable(path);
}

#endif

}  // namespace zv::ui
