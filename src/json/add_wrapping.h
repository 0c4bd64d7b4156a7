#pragma once
// The wrapping rule of the containers' ADD (internal to the json library).
//
// A text loses its leading and trailing spaces (spaces only, as the run-time's AllTrim), then
// every backslash becomes the six characters \u005C, so the stored text carries the JSON escape
// for it; other Values become a node through JSONVALUE's dispatch.
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace zv::json::detail {

// The text as ADD stores it.
std::string addedText(std::string text);
// The same without a copy: `text` trimmed, or the changed text held in `scratch`.
std::string_view addedText(std::string_view text, std::string& scratch);
NodeRef wrapText(std::string text);
NodeRef wrapValue(const rt::Value& value);
// The ADD form of an object reference: JSONOBJECT / JSONARRAY nodes, null for other classes.
NodeRef wrapObject(rt::ObjectRef object);

}  // namespace zv::json::detail
