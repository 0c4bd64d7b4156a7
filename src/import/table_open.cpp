// Opening and closing tables by file name, and the program's one workspace.
#include <algorithm>
#include <string>

#include "import/error_box.h"
#include "import/functions.h"
#include "platform/path_lookup.h"
#include "runtime/call_level.h"
#include "runtime/programmer_info.h"
#include "runtime/settings.h"

namespace zv::import {

namespace {
// Names written for the package may use its separator; POSIX paths use "/".
std::string withSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
}  // namespace

engine::Workspace& workspace() {
    static engine::Workspace programWorkspace;
    return programWorkspace;
}

bool VOOpenTable(const std::string& fileName, std::string_view alias, const std::string& folder,
                 bool shared, bool readOnly) {
    ZV_CALL_LEVEL("VOOPENTABLE");
    std::string dir = withSlashes(folder);
    std::string name = withSlashes(fileName);
    if (size_t cut = name.rfind('/'); cut != std::string::npos) {
        dir = name.substr(0, cut + 1);
        name.erase(0, cut + 1);
    }
    const bool openShared = shared && !rt::settings().exclusive;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string fullPath = dir + name;
    const std::string found = platform::findFileNoCase(dir, name);
    if (found.empty()) {
        std::string shown = fullPath;
#ifdef _WIN32
        std::replace(shown.begin(), shown.end(), '/', '\\');  // as the user typed it there
#endif
        VOErrorBox("Missing file : " + shown + " !" + rt::programmerInformation(1));
        return false;
    }
    workspace().use(found, alias, openShared, readOnly);
    return true;
}

bool VOCloseAlias(std::string_view alias) {
    if (alias.empty() || !workspace().find(alias)) return true;
    return workspace().close(alias);
}

}  // namespace zv::import
