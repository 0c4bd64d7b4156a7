#pragma once
// The checks Start makes of the accounting database before it schedules imports, and the
// package settings every import cycle needs, loaded into the application context.
#include "http/global_variable.h"
#include "http/window_link.h"

namespace zv::import {

// Reads S_KONTRO (web location, data set id, version, numbering period and per-division switch),
// S_KONCAB (owner number) and the width of S_DIVISI ID from context.CLOKASISTDB, each table
// opened shared and closed at once. True when the version is at least 854, the web location is
// not blank and every table opened; otherwise false after one error box on `window`. Values
// read before a refusal stay in the context.
bool checkAccountingDatabase(http::GLOBALVARIABLE& context, http::WindowLink& window);

}  // namespace zv::import
