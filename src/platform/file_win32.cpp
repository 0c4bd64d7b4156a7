#include "platform/file.h"

#include <windows.h>

#include <algorithm>

#include "platform/fault_injection.h"

namespace zv::platform {

namespace {
thread_local int t_openError = 0;

// Exclusive opens refuse every other reader and writer and are refused by any; the other modes
// let readers and writers in, as the accounting package's shared opens do. An exclusive open
// still lets its holder remove the name (a journal is removed before its handle closes, so that
// nobody takes it for an orphan meanwhile); Windows removes it at the last close.
DWORD shareFlags(Share share) {
    switch (share) {
        case Share::Exclusive:
            return FILE_SHARE_DELETE;
        case Share::DenyNone:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
        case Share::None:
            break;
    }
    return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

OVERLAPPED at(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

std::unique_ptr<File> finish(HANDLE h, const std::string& path,
                             std::unique_ptr<File> (*make)(void*, const std::string&)) {
    if (h == INVALID_HANDLE_VALUE) {
        t_openError = static_cast<int>(::GetLastError());
        return nullptr;
    }
    t_openError = 0;
    return make(h, path);
}

// Program text is in the ANSI code page, which is what the ...A calls expect.
HANDLE openHandle(const std::string& path, DWORD access, Share share, DWORD disposition) {
    return ::CreateFileA(path.c_str(), access, shareFlags(share), nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

int lastOpenError() { return t_openError; }

bool sharingRefused(int openError) {
    return openError == ERROR_SHARING_VIOLATION || openError == ERROR_LOCK_VIOLATION;
}

std::unique_ptr<File> File::open(const std::string& path, Access access, Share share) {
    DWORD rights = access == Access::ReadOnly    ? GENERIC_READ
                   : access == Access::WriteOnly ? GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE;
    return finish(openHandle(path, rights, share, OPEN_EXISTING), path,
                  [](void* h, const std::string& p) { return std::unique_ptr<File>(new File(h, p)); });
}

std::unique_ptr<File> File::create(const std::string& path, Share share, bool truncate) {
    return finish(openHandle(path, GENERIC_READ | GENERIC_WRITE, share,
                             truncate ? CREATE_ALWAYS : OPEN_ALWAYS),
                  path,
                  [](void* h, const std::string& p) { return std::unique_ptr<File>(new File(h, p)); });
}

File::~File() {
    if (handle_) ::CloseHandle(handle_);
}

long long File::readAt(uint64_t offset, void* buffer, size_t n) {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
        OVERLAPPED o = at(offset + done);
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle_, out + done, chunk, &got, &o)) {
            DWORD err = ::GetLastError();
            if (err == ERROR_HANDLE_EOF) break;
            lastError_ = static_cast<int>(err);
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return static_cast<long long>(done);
}

bool File::writeAt(uint64_t offset, const void* buffer, size_t n) {
    fileChangeHook(FileChangeKind::Write, path_, offset, n);
    unsynced_ = true;
    size_t done = 0;
    auto* in = static_cast<const char*>(buffer);
    while (done < n) {
        OVERLAPPED o = at(offset + done);
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(handle_, in + done, chunk, &put, &o)) {
            lastError_ = static_cast<int>(::GetLastError());
            return false;
        }
        done += put;
    }
    return true;
}

std::optional<uint64_t> File::size() {
    LARGE_INTEGER s{};
    if (!::GetFileSizeEx(handle_, &s)) {
        lastError_ = static_cast<int>(::GetLastError());
        return std::nullopt;
    }
    return static_cast<uint64_t>(s.QuadPart);
}

bool File::truncate(uint64_t length) {
    // Sets the end of file without moving the handle's file pointer, which nothing here uses.
    fileChangeHook(FileChangeKind::Truncate, path_, length, 0);
    unsynced_ = true;
    FILE_END_OF_FILE_INFO eof{};
    eof.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &eof, sizeof eof)) {
        lastError_ = static_cast<int>(::GetLastError());
        return false;
    }
    return true;
}

bool File::sync() {
    fileChangeHook(FileChangeKind::Sync, path_, 0, 0);
    if (!::FlushFileBuffers(handle_)) {
        lastError_ = static_cast<int>(::GetLastError());
        return false;
    }
    unsynced_ = false;
    return true;
}

bool File::lockRange(uint64_t offset, uint64_t length, bool exclusive) {
    OVERLAPPED o = at(offset);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!::LockFileEx(handle_, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                      static_cast<DWORD>(length >> 32), &o)) {
        lastError_ = static_cast<int>(::GetLastError());
        return false;
    }
    return true;
}

bool File::unlockRange(uint64_t offset, uint64_t length) {
    OVERLAPPED o = at(offset);
    if (!::UnlockFileEx(handle_, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                        static_cast<DWORD>(length >> 32), &o)) {
        lastError_ = static_cast<int>(::GetLastError());
        return false;
    }
    return true;
}

// Windows has no lock query: a trial lock answers it, released at once. Ranges this File holds
// itself also refuse the trial, so callers ask only about ranges they do not hold.
bool File::rangeLockedByOther(uint64_t offset, uint64_t length) {
    if (lockRange(offset, length, true)) {
        unlockRange(offset, length);
        return false;
    }
    return lastError_ == ERROR_LOCK_VIOLATION;
}

}  // namespace zv::platform
