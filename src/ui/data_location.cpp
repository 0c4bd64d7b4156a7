#include "ui/data_location.h"

#include "platform/file_system.h"
#include "runtime/convert.h"

namespace zv::ui {

namespace {
constexpr std::string_view kDataFolder = "ST_DB/";

bool endsWithDataFolder(const std::string& path) {
    if (path.size() < kDataFolder.size() + 1) return false;
    const std::string tail = path.substr(path.size() - kDataFolder.size() - 1);
    return tail[0] == '/' && rt::upper(tail.substr(1)) == kDataFolder;
}
}  // namespace

LocationCheck checkDataLocation(std::string_view typed) {
    std::string path = rt::trim(typed);
    if (path.empty()) return {"", kEmptyLocationMessage};
    if (path.front() == '\\') return {"", kNetworkLocationMessage};
    if (path.back() != '/') path += '/';
    if (endsWithDataFolder(path))
        path.replace(path.size() - kDataFolder.size(), kDataFolder.size(), kDataFolder);
    else
        path += kDataFolder;
    if (!platform::folderExists(path))
        return {"", "System Could Not Find Location of VU-Voda Data ! ( " + path + " )"};
    return {path, ""};
}

}  // namespace zv::ui
