/*
 * Windows side of the same queries. GetModuleFileNameA gives the executable's folder,
 * GetFileAttributesA the file test and SetCurrentDirectoryA the folder test, with SavedDirectory
 * restoring the previous current directory.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <vector>

#include "runtime/convert.h"

namespace zv::platform {

namespace {
// The current directory, restored when the test is done.
class SavedDirectory {
  public:
    SavedDirectory() {
        // Asked with a zero buffer, the call returns the size needed including the terminating
        // NUL. If the directory cannot be read, path_ stays empty and the destructor changes
        // nothing.
        DWORD n = ::GetCurrentDirectoryA(0, nullptr);
        std::vector<char> buf(n + 1);
        if (n > 0 && ::GetCurrentDirectoryA(n + 1, buf.data()) > 0) path_ = buf.data();
    }
    ~SavedDirectory() {
        if (!path_.empty()) ::SetCurrentDirectoryA(path_.c_str());
    }
    SavedDirectory(const SavedDirectory&) = delete;
    SavedDirectory& operator=(const SavedDirectory&) = delete;

  private:
    std::string path_;
};
}  // namespace

std::string programFolder() {
    // Long paths: the buffer grows until the whole name fits.
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) break;
        // A result equal to the buffer size means the name was cut off, so the loop doubles the
        // buffer and asks again. A name with no separator falls through to the current directory.
        if (n < buf.size()) {
            std::string exe(buf.data(), n);
            size_t slash = exe.find_last_of("\\/");
            if (slash != std::string::npos) return exe.substr(0, slash + 1);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    DWORD n = ::GetCurrentDirectoryA(0, nullptr);
    std::vector<char> cwd(n + 1);
    if (n > 0 && ::GetCurrentDirectoryA(n + 1, cwd.data()) > 0) {
        std::string dir = cwd.data();
        return dir.ends_with('\\') ? dir : dir + "\\";
    }
    return ".\\";
}

bool IsFilePresent(std::string_view path) {
    std::string p = rt::trim(path);
    if (p.empty()) return false;
    DWORD attributes = ::GetFileAttributesA(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(std::string_view path) {
    std::string p = rt::trim(path);
    // "C:\" stays as it is: without its separator it would name the drive's current folder.
    if (p.size() > 1 && (p.back() == '/' || p.back() == '\\') && !(p.size() == 3 && p[1] == ':'))
        p.pop_back();
    if (p.empty()) return false;
    SavedDirectory saved;
    // Entering the folder is the test, so a folder that exists but cannot be entered counts as
    // missing.
    return ::SetCurrentDirectoryA(p.c_str()) != 0;
}

}  // namespace zv::platform
