/*
 * Implements File on POSIX descriptors. open and create pass the descriptor through finish, which
 * applies the whole-file share lock with flock and records any failure per thread. Reads and
 * writes are positional and loop until done, and each mutating call reports to fileChangeHook
 * first. Byte-range locks are open-file-description locks, so they belong to this File object
 * rather than to the process.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"

namespace zv::platform {

namespace {
// Thread-local because a failed open returns no object to hold the error; lastOpenError gives the
// result of the calling thread's most recent open or create.
thread_local int t_openError = 0;

bool applyShare(int fd, Share share) {
    if (share == Share::None) return true;
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK, which sharingRefused
    // recognises; only an interrupted call is retried.
    int op = (share == Share::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

std::unique_ptr<File> finish(int fd, const std::string& path, Share share,
                             std::unique_ptr<File> (*make)(int, const std::string&)) {
    if (fd < 0) {
        t_openError = errno;
        return nullptr;
    }
    if (!applyShare(fd, share)) {
        // errno is saved before close, which could overwrite it, and the descriptor is closed so
        // that a refused share leaves nothing open.
        t_openError = errno;
        ::close(fd);
        return nullptr;
    }
    t_openError = 0;
    return make(fd, path);
}

struct flock rangeLock(short type, uint64_t offset, uint64_t length) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // As fcntl defines it, a length of 0 covers everything from the start offset to the end of the
    // file and beyond.
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required for OFD locks
    return fl;
}
}  // namespace

int lastOpenError() { return t_openError; }

bool sharingRefused(int openError) { return openError == EWOULDBLOCK; }

std::unique_ptr<File> File::open(const std::string& path, Access access, Share share) {
    int flags = O_CLOEXEC;
    flags |= access == Access::ReadOnly ? O_RDONLY : access == Access::WriteOnly ? O_WRONLY : O_RDWR;
    int fd = ::open(path.c_str(), flags);
    return finish(fd, path, share, [](int f, const std::string& p) {
        return std::unique_ptr<File>(new File(f, p));
    });
}

std::unique_ptr<File> File::create(const std::string& path, Share share, bool truncate) {
    int flags = O_CLOEXEC | O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    return finish(fd, path, share, [](int f, const std::string& p) {
        return std::unique_ptr<File>(new File(f, p));
    });
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

long long File::readAt(uint64_t offset, void* buffer, size_t n) {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Short reads are continued and EINTR is retried. End of file stops the loop, so the count
    // returned can be below n.
    while (done < n) {
        ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<long long>(done);
}

bool File::writeAt(uint64_t offset, const void* buffer, size_t n) {
    // The hook runs before any byte is written, so a crash point leaves the file untouched by this
    // write. unsynced_ is set even if the write then fails.
    fileChangeHook(FileChangeKind::Write, path_, offset, n);
    unsynced_ = true;
    size_t done = 0;
    auto* in = static_cast<const char*>(buffer);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

std::optional<uint64_t> File::size() {
    struct stat st{};
    if (::fstat(fd_, &st) != 0) {
        lastError_ = errno;
        return std::nullopt;
    }
    return static_cast<uint64_t>(st.st_size);
}

bool File::truncate(uint64_t length) {
    fileChangeHook(FileChangeKind::Truncate, path_, length, 0);
    unsynced_ = true;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool File::sync() {
    fileChangeHook(FileChangeKind::Sync, path_, 0, 0);
    // unsynced_ is cleared only after fdatasync succeeds.
    if (::fdatasync(fd_) != 0) {
        lastError_ = errno;
        return false;
    }
    unsynced_ = false;
    return true;
}

bool File::lockRange(uint64_t offset, uint64_t length, bool exclusive) {
    struct flock fl = rangeLock(exclusive ? F_WRLCK : F_RDLCK, offset, length);
    // F_OFD_SETLK does not wait: a range held through another open file description makes the call
    // fail, with errno kept in lastError_.
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        lastError_ = errno;
        return false;
    }
    return true;
}

bool File::unlockRange(uint64_t offset, uint64_t length) {
    struct flock fl = rangeLock(F_UNLCK, offset, length);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool File::rangeLockedByOther(uint64_t offset, uint64_t length) {
    // The probe asks for a write lock, so a read or write lock held through another open file
    // description counts as a conflict. A failed query also returns false, with lastError_ set.
    struct flock fl = rangeLock(F_WRLCK, offset, length);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
        lastError_ = errno;
        return false;
    }
    return fl.l_type != F_UNLCK;
}

}  // namespace zv::platform
