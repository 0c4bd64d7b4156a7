#pragma once
// The text-to-number rule shared by the typed views of JSONVALUE and by the parser's bare tokens.
//
// Accepted, in order: leading blanks (space, tab); an optional "-"; either "0x"/"0X" and hex
// digits, or decimal digits with an optional "." and fraction digits and an optional exponent
// ("e"/"E", optional sign, digits). Reading stops at the first byte that does not continue the
// number; a text without a leading number reads as 0 ("12abc" is 12, "abc" is 0).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zv::json {

struct NumberText {
    double value = 0.0;     // the number (always finite unless `overflow`)
    int decimals = 0;       // decimal places the text carries, 0..15 (fraction digits - exponent)
    bool integral = true;   // no fraction and no exponent: the text names an integer
    bool hex = false;       // read after a "0x" prefix
    bool overflow = false;  // beyond the range of a double
};

NumberText readNumber(std::string_view text);

// The text of a float with `decimals` places (0..15) and "." as separator: the same text as
// rt::plainDecimal (rounded half away from zero on the decimal digits), without its formatted
// printing for the magnitudes replies carry. Writes at most kFloatTextMax bytes to `out`.
constexpr size_t kFloatTextMax = 400;
size_t floatText(double value, int decimals, char* out);

// Decimal places a float needs so that its text reads back as the same double (at most 15).
int shortestDecimals(double value);

}  // namespace zv::json
