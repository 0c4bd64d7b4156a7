#pragma once
// The recursive-descent parser behind JSONPARSER (internal to the json library).
//
// Dialect: the document is one object or array; blanks are the bytes 0x00-0x20; strings only in
// double quotes; escapes \b \f \n \r \t \" \\ \/ give single bytes, \uXXXX gives the byte of a
// code point below 256 and a blank above, any other escape letter a blank; text stays bytes (no
// UTF-8 decoding); bare tokens run to a blank, ",", "}", "]" or ":" and are null, true, false
// (lower case, exactly) or numbers by the text-to-number rule (first byte a digit or "-");
// duplicate keys are kept, an empty key is refused; bytes after the root's closing bracket are
// ignored. Numbers with "." or an exponent are floats keeping their count of decimals; integers
// beyond 32 bits become floats with 0 decimals; numbers beyond the range of a double are invalid.
#include <functional>
#include <string>
#include <string_view>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_value.h"

namespace zv::json::detail {

// Parses `text`; `root` becomes a new object or array node holding what was read, also the
// part before an error. Returns false after an error, with its message in `error`. `progress`,
// when given and set, is called every JSONPARSER::kProgressBytes of input.
bool parseDocument(std::string_view text, NodeRef& root, std::string& error,
                   const std::function<void()>* progress = nullptr);

// The single steps, started at `offset` the way parseDocument starts them (for tests): an object
// from the first "{" at or after `offset`, an array from the first "[", a string whose opening
// quote is the byte at `offset`. Each returns the offset after what it read; `error` is empty
// unless it failed.
uint32_t parseObjectAt(std::string_view text, uint32_t offset, JSONOBJECT& object,
                       std::string& error);
uint32_t parseArrayAt(std::string_view text, uint32_t offset, JSONARRAY& array, std::string& error);
uint32_t parseStringAt(std::string_view text, uint32_t offset, std::string& out,
                       std::string& error);

}  // namespace zv::json::detail
