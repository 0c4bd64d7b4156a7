#pragma once
// The import cycle's side of damaged tables: no cycle writes into a table known or found
// damaged, says so in one error line per table each cycle (table, tag, what is wrong, advice to
// reindex it in the package), and acknowledges none of the orders it did not write.
#include <string>

#include "http/global_variable.h"
#include "http/window_link.h"

namespace zv::import {

// With the cycle's tables open in the program's workspace, before anything is written: false
// after one error line (with a balloon) per damaged table. A table whose open found its header
// count contradicted by its size is damaged; so is one the register knows damaged, unless its
// files changed since, in which case it is checked again at once and cleared when sound.
bool refuseDamagedTables(http::WindowLink& window);

// One import cycle as the schedule runs it: the verifier's full pass first when none has run yet
// for this data folder, then the cycle. A page found corrupt while the cycle reads it ends the
// cycle there without acknowledging anything: the table goes into the register, named with the
// tag the check finds failing, and gets its error line. Other run-time errors pass on.
void runGuardedCycle(http::GLOBALVARIABLE& context, http::WindowLink& window);

}  // namespace zv::import
