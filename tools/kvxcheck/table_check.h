#pragma once
// The index checker behind kvxcheck. The check itself lives in the engine, where the program's
// idle-time verifier runs the same code a slice at a time.
#include "import/engine/table_check.h"

namespace zv::tools {

using engine::checkFolder;
using engine::checkTable;
using engine::TagReport;

}  // namespace zv::tools
