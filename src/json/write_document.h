#pragma once
// The writer behind JSONPARSER's SAVE operations (internal to the json library).
//
// Laid out (`format`): members and items one per line, indented by 4 blanks per level plus 4,
// key, blank, colon, blank, value; lines end with CR LF; a nested container opens on its key's
// line and closes on its own line; only the root's closing bracket is followed by CR LF.
// Compact: no blank or line break outside strings.
#include <string>
#include <string_view>

#include "json/json_value.h"
#include "json/work_buffer.h"

namespace zv::json::detail {

// Appends the text of `root` to `out`. False when the tree nests deeper than maxDepth (the
// output is then incomplete).
bool writeDocument(const JSONVALUE& root, bool format, bool escapeSlashes, uint32_t maxDepth,
                   WorkBuffer& out);

// `text` between double quotes, escaped: \" \b \f \n \r \t; other bytes below 0x20 and every
// byte from 0x7F as \u00XX (upper-case hex); "\" and "/" escaped only with `escapeSlashes`.
std::string quoted(std::string_view text, bool escapeSlashes);

}  // namespace zv::json::detail
