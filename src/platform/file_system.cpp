/*
 * POSIX side of the file-system queries. It finds the executable's folder through /proc/self/exe
 * and tests for a file with stat. The folder test tries chdir and lets a SavedDirectory put the
 * current directory back when the test returns.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "runtime/convert.h"

namespace zv::platform {

namespace {
// The current directory, held open so that it can be restored even if its path changes.
class SavedDirectory {
  public:
    // Holding a descriptor lets fchdir return even after the folder is renamed. When "." cannot be
    // opened, the path from getcwd is the fallback; with neither, nothing is restored.
    SavedDirectory() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            std::vector<char> buf(PATH_MAX);
            if (::getcwd(buf.data(), buf.size())) path_ = buf.data();
        }
    }
    ~SavedDirectory() {
        if (fd_ >= 0) {
            [[maybe_unused]] int rc = ::fchdir(fd_);
            ::close(fd_);
        } else if (!path_.empty()) {
            [[maybe_unused]] int rc = ::chdir(path_.c_str());
        }
    }
    SavedDirectory(const SavedDirectory&) = delete;
    SavedDirectory& operator=(const SavedDirectory&) = delete;

  private:
    int fd_;
    std::string path_;
};
}  // namespace

std::string programFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    // readlink adds no terminating NUL, so the string is built from its returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
    std::string exe = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) return exe.substr(0, slash + 1);
    if (::getcwd(buf.data(), buf.size())) {
        std::string cwd = buf.data();
        return cwd.ends_with('/') ? cwd : cwd + "/";
    }
    return "./";
}

bool IsFilePresent(std::string_view path) {
    std::string p = rt::trim(path);
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode);
}

bool folderExists(std::string_view path) {
    std::string p = rt::trim(path);
    // A lone "/" keeps its separator so the root can still be tested.
    if (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    if (p.empty()) return false;
    SavedDirectory saved;
    return ::chdir(p.c_str()) == 0;
}

}  // namespace zv::platform
