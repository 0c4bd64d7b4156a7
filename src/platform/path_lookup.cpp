/*
 * Case-insensitive file lookup: the exact path is tried first. Only on a miss is the folder
 * listed, comparing each entry's name byte by byte after tolower.
 */
#include "platform/path_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_system.h"

namespace zv::platform {

namespace {
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
}  // namespace

std::string findFileNoCase(const std::string& folder, const std::string& name) {
    if (name.empty()) return {};
    const std::string exact = folder + name;
    if (IsFilePresent(exact)) return exact;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads keep iteration from throwing; an unreadable folder gives an empty
    // result.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) return {};
    std::vector<std::string> matches;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string entryName = entry.path().filename().string();
        if (!sameIgnoringCase(entryName, name)) continue;
        if (entry.is_directory(ec)) continue;
        matches.push_back(std::move(entryName));
    }
    if (matches.empty()) return {};
    // Sorting makes the pick independent of directory order. With "DATA.dbf" and "Data.DBF"
    // present, "DATA.dbf" wins because 'A' sorts before 'a'.
    std::sort(matches.begin(), matches.end());
    return folder + matches.front();
}

}  // namespace zv::platform
