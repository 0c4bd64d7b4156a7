#pragma once
// A main window stand-in that only counts how often the post let waiting events run.
#include "http/window_link.h"

namespace zv::http::test {

class CountingWindow : public WindowLink {
  public:
    bool ADDINFO(uint16_t, const std::string&, bool) override { return true; }
    void errorBox(const std::string&) override {}
    void processWaitingEvents() override { ++pumps; }
    int pumps = 0;
};

}  // namespace zv::http::test
