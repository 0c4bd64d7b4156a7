/*
 * Builds the programmer information text from a given call stack, or from the current one.
 */
#include "runtime/programmer_info.h"

#include <cstdio>

namespace zv::rt {

std::string programmerInformation(uint16_t startLevel, const std::vector<CallFrame>& stack) {
    const std::string crlf = "\r\n";
    const std::string rule(35, '_');
    std::string out =
        crlf + crlf + rule + crlf + crlf + " PROGRAMMER INFORMATION :" + crlf + rule + crlf;
    for (size_t taken = 0, index = startLevel; taken < 15 && index < stack.size();
         ++taken, ++index) {
        const CallFrame& f = stack[index];
        if (f.line <= 0) break;
        char number[16];
        std::snprintf(number, sizeof number, "%05d", f.line);
        out += crlf + "Line: " + number + "   " + f.proc;
    }
    return out;
}

std::string programmerInformation(uint16_t startLevel) {
    return programmerInformation(startLevel, callStack());
}

}  // namespace zv::rt
