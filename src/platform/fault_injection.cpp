#include "platform/fault_injection.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

// The log is read line by line on every platform: no CR LF from a text-mode descriptor.
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace zv::platform {

namespace {

struct Seam {
    std::once_flag envRead;
    std::atomic<uint64_t> crashAt{0};
    std::atomic<uint64_t> writes{0};
    std::string logPath;
    FileChangeObserver observer;
};

Seam& seam() {
    static Seam s;
    return s;
}

void readEnvironment(Seam& s) {
    std::call_once(s.envRead, [&s] {
        if (const char* n = std::getenv("ZV_CRASH_AT_WRITE"))
            s.crashAt = std::strtoull(n, nullptr, 10);
        if (const char* log = std::getenv("ZV_CRASH_AT_WRITE_LOG")) s.logPath = log;
    });
}

// One unbuffered append per line, so the log is complete up to the moment of an _exit.
void logWrite(const std::string& logPath, uint64_t counter, FileChangeKind kind,
              const std::string& path, uint64_t offset, uint64_t length) {
    std::string line = std::to_string(counter) + '\t' +
                       (kind == FileChangeKind::Write ? "write" : "truncate") + '\t' + path +
                       '\t' + std::to_string(offset) + '\t' + std::to_string(length) + '\n';
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_BINARY, 0644);
    if (fd < 0) return;  // tracing must never change what the program does
    [[maybe_unused]] ssize_t w = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace

void setFileChangeObserver(FileChangeObserver observer) {
    seam().observer = std::move(observer);
}

void clearFileChangeObserver() {
    seam().observer = nullptr;
}

void setCrashAtWrite(uint64_t n) {
    Seam& s = seam();
    readEnvironment(s);
    s.crashAt = n;
}

uint64_t fileWriteCount() {
    return seam().writes.load();
}

void fileChangeHook(FileChangeKind kind, const std::string& path, uint64_t offset,
                    uint64_t length) {
    Seam& s = seam();
    readEnvironment(s);
    if (kind != FileChangeKind::Sync) {
        uint64_t counter = ++s.writes;
        uint64_t crashAt = s.crashAt.load();
        if (crashAt != 0 && counter == crashAt) ::_exit(kCrashExitCode);
        if (!s.logPath.empty()) logWrite(s.logPath, counter, kind, path, offset, length);
    }
    if (s.observer) s.observer(FileChange{kind, path, offset, length});
}

}  // namespace zv::platform
