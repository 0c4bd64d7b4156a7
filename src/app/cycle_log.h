#pragma once
// The cycle log "VODOVir.log": every error line of the information list, as a log error block.
#include <string>

namespace zv::app {

inline constexpr const char* kCycleLogName = "VODOVir.log";

// Appends the log error block for `text` to `folder` + "VODOVir.log" (`folder` ends in a
// separator). A log that can be neither created nor opened loses the block silently.
void writeCycleLog(const std::string& folder, const std::string& text);

}  // namespace zv::app
