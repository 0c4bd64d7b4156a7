#pragma once
// Files opened with sharing modes and byte-range locks: the one place that calls open, pread,
// pwrite, flock and fcntl.
//
// Sharing modes imitate the platform's share modes the way other xBase engines on POSIX do: a
// whole-file flock, shared for a shared open and exclusive for an exclusive open, taken without
// blocking. Byte-range locks are Linux open-file-description locks (F_OFD_SETLK): they belong to
// this File object, so two Files of one process on the same path never release each other's
// locks, and closing one File keeps the other's locks. Offsets are 64-bit.
//
// Errors are values: each call returns false (or an empty optional) and leaves the errno of the
// failure in lastError().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zv::platform {

enum class Access { ReadOnly, ReadWrite, WriteOnly };
enum class Share {
    Exclusive,  // nobody else may open the file (exclusive flock)
    DenyNone,   // others may read and write (shared flock, so an exclusive opener is refused)
    None,       // no flock at all (files nobody else coordinates on)
};

class File {
public:
    // Opens an existing file. Empty with lastError() = errno on failure (ENOENT, EACCES, or
    // EWOULDBLOCK when the sharing mode is refused by another opener).
    static std::unique_ptr<File> open(const std::string& path, Access access, Share share);
    // Creates a new file (or truncates an existing one when `truncate`), opened read-write.
    static std::unique_ptr<File> create(const std::string& path, Share share, bool truncate = true);

    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::string& path() const { return path_; }
    int lastError() const { return lastError_; }

    // Reads up to n bytes at offset; returns the count read (short at end of file), or -1.
    long long readAt(uint64_t offset, void* buffer, size_t n);
    // Writes all n bytes at offset; false on any failure.
    bool writeAt(uint64_t offset, const void* buffer, size_t n);
    std::optional<uint64_t> size();
    bool truncate(uint64_t length);
    // fdatasync. Every writeAt, truncate and sync first reports to the fault and trace seam
    // (fault_injection.h).
    bool sync();
    // Whether writeAt or truncate ran since the last successful sync (or the open).
    bool hasUnsyncedWrites() const { return unsynced_; }

    // Non-blocking byte-range lock; false when another holder has a conflicting lock (lastError
    // EAGAIN) or on failure. `exclusive` false takes a shared (read) lock.
    bool lockRange(uint64_t offset, uint64_t length, bool exclusive = true);
    bool unlockRange(uint64_t offset, uint64_t length);
    // Whether another open file description holds a lock conflicting with an exclusive lock of
    // this range (what another process would be refused); false on failure.
    bool rangeLockedByOther(uint64_t offset, uint64_t length);

private:
#ifdef _WIN32
    File(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_ = nullptr;  // the Win32 HANDLE; lastError() holds GetLastError codes there
#else
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
#endif
    std::string path_;
    int lastError_ = 0;
    bool unsynced_ = false;
};

// Last errno (GetLastError on Windows) of a failed static open/create on this thread.
int lastOpenError();

// Whether an open's error code means the sharing mode was refused by another opener
// (EWOULDBLOCK here; a sharing or lock violation on Windows).
bool sharingRefused(int openError);

}  // namespace zv::platform
