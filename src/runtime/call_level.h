#pragma once
// Call levels: procedure name and source line of each active level, for the error report and
// the programmer information text.
//
// GCC 12 has no std::stacktrace, so each procedure that should appear marks its level with
// ZV_CALL_LEVEL("NAME"); the marker lives for the procedure's scope. Single-threaded use (the GUI
// thread); the stack is thread-local so tests on other threads do not interfere.
#include <string>
#include <vector>

namespace zv::rt {

struct CallFrame {
    std::string file;  // source file name without folders
    std::string proc;  // procedure name as the report shows it
    int line = 0;
};

class CallLevel {
  public:
    CallLevel(const char* file, const char* proc, int line);
    ~CallLevel();
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;
};

// The active levels, innermost first (index 0 is level 1: the function that asked).
std::vector<CallFrame> callStack();

}  // namespace zv::rt

#define ZV_CALL_LEVEL_CAT2(a, b) a##b
#define ZV_CALL_LEVEL_CAT(a, b) ZV_CALL_LEVEL_CAT2(a, b)
#define ZV_CALL_LEVEL(proc) \
    ::zv::rt::CallLevel ZV_CALL_LEVEL_CAT(zv_call_level_, __LINE__)(__FILE__, proc, __LINE__)
