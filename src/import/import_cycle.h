#pragma once
// One import cycle: fetch the orders the web server holds for this data set, write each into
// S_SALORD / S_SALOEX, and acknowledge the ones taken over. Every step reports through the
// window's information lines; nothing here changes the schedule.
//
// An order is acknowledged only when it was written completely. One that could not be (its
// records locked by another user, a value that does not fit, a counter or record id not had,
// an append that did not succeed) gets one error line naming its server id and the reason and
// is left for the server to deliver again; the other orders carry on.
//
// The caller guards against re-entrance (the window's import running flag): the cycle lets
// waiting events run while it waits for the network, for locks and while it adds lines.
#include "http/global_variable.h"
#include "http/window_link.h"

namespace zv::import {

inline constexpr const char* kOrdersPath = "/kvphp/getsalord.php";
inline constexpr const char* kAcknowledgePath = "/kvphp/updatesalord.php";

// Runs one cycle with the context's data folder, web location and package settings (loaded at
// Start). The four tables are open only inside the call.
void runImportCycle(http::GLOBALVARIABLE& context, http::WindowLink& window);

}  // namespace zv::import
