#pragma once
// Whether values can be stored in the fields of an open table exactly as given, checked before
// a record is touched: a number too wide for its field would otherwise end the program or be
// stored wrong. Texts longer than their field are not refused: they are cut to the width.
#include <string>
#include <string_view>

#include "import/engine/work_area.h"
#include "import/sales_order.h"

namespace zv::import {

// Empty when every value fits its field (fields the table lacks are skipped, as writes skip
// them); otherwise "field <NAME> cannot hold <value>".
std::string firstMisfit(engine::WorkArea& area, const FieldValues& values);

}  // namespace zv::import
