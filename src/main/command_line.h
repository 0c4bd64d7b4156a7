#pragma once
// The program's options, for file servers and scripts. Without options the program is the Qt
// tray application and reads no command line at all.
//
//   --console [--once]           the importer on the console (no display needed); --once runs
//                                Start and the first cycle, exit 0 when it reported no error
//   --settings LOCATION MINUTES  validates the data location and stores it with the interval in
//                                "VODOVIR.DAT" beside the program; exit 0, or 1 with the message
#include <string>
#include <vector>

namespace zv::program {

// Runs the program as the options ask; returns the exit status (2 for unknown options).
int runWithOptions(const std::vector<std::string>& options);

}  // namespace zv::program
