#pragma once
// Number <-> text as the xBase functions STR(), STRZERO() and VAL() define it.
//
// These rules decide the bytes of character index keys built from numbers, so they follow the
// classic behaviour exactly: right-aligned in the width, rounding half away from zero on the
// value's 16 significant decimal digits (8.995 to two places is 9.00), the minus sign just
// before the first digit, and a width full of asterisks when the number does not fit.
#include <string>
#include <string_view>

#include "import/engine/expr_node.h"

namespace zv::engine::expr {

// `value` in `size` characters with `decimals` places (0 = no point). `size` counts the sign,
// the integer digits, the point and the decimals. Asterisks on overflow or a non-finite value.
std::string formatNumber(double value, int size, int decimals);

// STR(n): the width and decimals the number carries.
std::string strDefault(const Num& n);
// STR(n, width [, decimals]); `decimals` < 0 means the argument was not given. A width beyond
// the longest text the run-time holds raises its string overflow error.
std::string strWidth(double value, int width, int decimals);
// The size of STR(n, width [, decimals]) for any n.
int strWidthSize(int width);

// STRZERO: the STR() text with leading blanks as zeros and the sign moved to the front.
std::string zeroFill(std::string strText);

// VAL(text): leading white space, an optional sign, digits with an optional point; stops at
// the first other character (0 when there are no digits). The result carries the width and
// decimals VAL gives it, which depend on where the text has its point.
Num valueOf(std::string_view text);

}  // namespace zv::engine::expr
