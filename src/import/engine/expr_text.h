#pragma once
// Text rules of the xBase string functions and comparisons, on ANSI byte strings.
#include <string>
#include <string_view>

namespace zv::engine::expr {

// The relational operators' comparison (<0, 0, >0) with exact mode off: bytes compare
// unsigned up to the length of the right operand, so "ABC" = "AB" and anything = "". A left
// operand that is a proper prefix of the right one is smaller.
int compareText(std::string_view left, std::string_view right);

// Leading white space (blank, tab, CR, LF) off, as LTRIM and ALLTRIM take it.
std::string_view trimLeading(std::string_view t);
// Trailing blanks off, as RTRIM, TRIM and ALLTRIM take them.
std::string_view trimTrailing(std::string_view t);
// Blank, tab, CR and LF only (or nothing), as EMPTY() sees text.
bool blankText(std::string_view t);

// Every byte b becomes (256 - b) mod 256, so ascending byte order becomes descending.
std::string descendText(std::string_view t);

// SUBSTR(t, start [, count]): 1-based start, negative counts from the end, 0 acts as 1;
// `count` < 0 means "to the end".
std::string_view substrText(std::string_view t, long long start, long long count);
// LEFT / RIGHT: n <= 0 gives "", n past the length the whole text.
std::string_view leftText(std::string_view t, long long n);
std::string_view rightText(std::string_view t, long long n);
// PADL / PADR to exactly n characters with `pad`; a longer text keeps its first n characters.
std::string padText(std::string_view t, long long n, char pad, bool left);

// `a $ b`: a occurs in b (an empty a occurs nowhere).
bool containsText(std::string_view needle, std::string_view haystack);

}  // namespace zv::engine::expr
