/*
 * Keeps a per-thread stack of raw frames that each CallLevel pushes when constructed and pops when
 * destroyed. Levels must therefore end in reverse order of their start.
 */
#include "runtime/call_level.h"

#include <cstring>

namespace zv::rt {

namespace {
struct RawFrame {
    const char* file;
    const char* proc;
    int line;
};
thread_local std::vector<RawFrame> t_levels;
}  // namespace

CallLevel::CallLevel(const char* file, const char* proc, int line) {
    // Only the pointers are kept; callStack copies the texts into strings.
    t_levels.push_back({file, proc, line});
}
CallLevel::~CallLevel() {
    t_levels.pop_back();
}

std::vector<CallFrame> callStack() {
    std::vector<CallFrame> out;
    out.reserve(t_levels.size());
    for (auto it = t_levels.rbegin(); it != t_levels.rend(); ++it) {
        const char* base = std::strrchr(it->file, '/');
        out.push_back({base ? base + 1 : it->file, it->proc, it->line});
    }
    return out;
}

}  // namespace zv::rt
