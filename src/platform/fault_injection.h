#pragma once
// The fault and trace seam of file writes: every mutating File call (writeAt, truncate, sync)
// reports to fileChangeHook() before it acts, whichever platform's File implementation runs.
//
// Crash points. ZV_CRASH_AT_WRITE=N (read once, on the first mutating call) makes the process
// stop dead with _exit(86) just before its N-th write or truncate, counted across every file of
// the process: no flush, no destructors, exactly what a kill leaves. Syncs are not counted.
// ZV_CRASH_AT_WRITE_LOG=path appends one line per counted write before it is made:
//   <counter> TAB <write|truncate> TAB <file path> TAB <offset> TAB <length>
// (a truncate gives the new length as its offset and 0 as its length), so a harness can run once
// without a crash point to learn how many writes there are and where each one lands.
//
// Observer. Tests set an in-process observer that sees every event, syncs included, in order.
// Set and clear it while no other thread changes files.
#include <cstdint>
#include <functional>
#include <string>

namespace zv::platform {

enum class FileChangeKind { Write, Truncate, Sync };

struct FileChange {
    FileChangeKind kind;
    std::string path;
    uint64_t offset = 0;  // a truncate's new length; 0 for a sync
    uint64_t length = 0;  // bytes written; 0 for a truncate or a sync
};

using FileChangeObserver = std::function<void(const FileChange&)>;
void setFileChangeObserver(FileChangeObserver observer);
void clearFileChangeObserver();

// The exit status of a process stopped at its crash point.
inline constexpr int kCrashExitCode = 86;

// Sets the crash point in-process (0: none), replacing what the environment said; for a forked
// test child. The write counter keeps counting from where it stands.
void setCrashAtWrite(uint64_t n);
// Writes and truncates counted so far in this process.
uint64_t fileWriteCount();

// Called by File implementations before each mutating call. May not return (crash point).
void fileChangeHook(FileChangeKind kind, const std::string& path, uint64_t offset,
                    uint64_t length);

}  // namespace zv::platform
