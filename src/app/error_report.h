#pragma once
// The text of the two kinds of log block: the error block of "VOERROR.LOG" and the log error
// block of "VODOVir.log". Pure functions of their inputs, so each byte can be checked.
#include <string>
#include <vector>

#include "runtime/call_level.h"
#include "runtime/runtime_error.h"

namespace zv::app {

// The varying parts of a block header.
struct ReportStamp {
    std::string osText;  // operating-system line
    std::string date;    // today under the run-time date format
    std::string time;    // HH:MM:SS
};

// The stamp for now: operatingSystemText(), today's date and the current time.
ReportStamp currentStamp();

// The error block, one string per line without line ends. `record` may be null (no labelled
// field lines then); `stack` is innermost first, and at most ten levels are listed, stopping
// before the first level without a line number.
std::vector<std::string> errorBlock(const rt::ErrorRecord* record,
                                    const std::vector<rt::CallFrame>& stack,
                                    const ReportStamp& stamp);

// The log error block for one error line of the information list; its last line is `text`.
std::vector<std::string> cycleLogBlock(const std::string& text, const ReportStamp& stamp);

}  // namespace zv::app
