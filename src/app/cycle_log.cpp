/*
 * Appends the cycle-log block for `text`, stamped now, to the folder's cycle log.
 */
#include "app/cycle_log.h"

#include "app/error_report.h"
#include "app/log_file.h"

namespace zv::app {

void writeCycleLog(const std::string& folder, const std::string& text) {
    appendLogBlock(folder + kCycleLogName, cycleLogBlock(text, currentStamp()));
}

}  // namespace zv::app
