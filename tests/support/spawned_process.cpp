// What both platforms share: lines over the byte pipe, the destructor.
#include "spawned_process.h"

#include <utility>

namespace zv::testsupport {

SpawnedProcess::~SpawnedProcess() {
    if (started_) wait();
}

void SpawnedProcess::writeLine(const std::string& line) {
    for (char c : line) send(c);
    send('\n');
}

char SpawnedProcess::receive() {
    if (buffered_.empty() && !readSome()) return '\0';
    const char c = buffered_.front();
    buffered_.erase(0, 1);
    return c;
}

std::string SpawnedProcess::readAll() {
    while (readSome()) {
    }
    return std::exchange(buffered_, {});
}

std::string SpawnedProcess::readLine() {
    std::string line;
    for (;;) {
        const size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            break;
        }
        if (!readSome()) {
            line = std::move(buffered_);
            buffered_.clear();
            break;
        }
    }
    // A Windows program's text-mode output ends its lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace zv::testsupport
