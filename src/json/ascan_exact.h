#pragma once
// ASCANEXACT: the 1-based position of the first element exactly equal to a value, or 0.
//
// Exact equality: texts only with the same length and bytes (case-sensitive, no prefix match);
// numbers by value (integer 1 equals float 1.0); dates and logic values by value; references by
// identity; nil equals nil; different kinds are never equal.
//
// The scan starts at `start` (default 1) and looks at no more than `count` elements (default:
// all). A negative `count` scans backwards over at most -count elements, from `start` when given,
// else from the last element. An empty array, or a start outside it, gives 0.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace zv::json {

bool exactlyEqual(const rt::Value& a, const rt::Value& b);

size_t ASCANEXACT(const std::vector<rt::Value>& array, const rt::Value& value,
                  std::optional<int64_t> start = {}, std::optional<int64_t> count = {});
// The code-block form: the first element for which `block` yields true.
size_t ASCANEXACT(const std::vector<rt::Value>& array,
                  const std::function<bool(const rt::Value&)>& block,
                  std::optional<int64_t> start = {}, std::optional<int64_t> count = {});
// Over an array of texts (the keys of a JSONOBJECT).
size_t ASCANEXACT(const std::vector<std::string>& array, std::string_view value,
                  std::optional<int64_t> start = {}, std::optional<int64_t> count = {});

}  // namespace zv::json
