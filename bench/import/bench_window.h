#pragma once
// The main window of a benchmark's import cycles: counts and prints the error lines and boxes,
// keeps the last line.
#include <cstdio>
#include <string>

#include "http/window_link.h"

namespace zv::bench {

class BenchWindow : public http::WindowLink {
  public:
    bool ADDINFO(uint16_t image, const std::string& text, bool) override {
        if (image == 3) {
            ++errors;
            std::fprintf(stderr, "  error line: %s\n", text.c_str());
        }
        last = text;
        return true;
    }
    void errorBox(const std::string& text) override {
        ++errors;
        std::fprintf(stderr, "  error box: %s\n", text.c_str());
    }
    void processWaitingEvents() override {}
    int errors = 0;
    std::string last;
};

}  // namespace zv::bench
