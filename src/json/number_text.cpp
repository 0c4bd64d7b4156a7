/*
 * Turns number texts into doubles and doubles back into fixed-place text. readNumber scans once
 * and takes one of three routes: an exact 64-bit integer path, an exact
 * mantissa-times-power-of-ten path for short decimals, or std::from_chars for everything else, and
 * it records the decimal places the text carries. floatText scales by a power of ten, rounds half
 * away from zero with a tolerance, and prints the whole and fraction parts itself, handing large
 * or non-finite values to rt::plainDecimal. shortestDecimals tries place counts upward through
 * plainDecimal until the text reads back unchanged.
 */
#include "json/number_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/convert.h"

namespace zv::json {

namespace {
// This cap bounds NumberText::decimals and floatText's places, and it is the last index of
// floatText's power table.
constexpr int kMaxDecimals = 15;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accumulating in a double lets a long digit run go past 64 bits without wrapping, so "0x1F" gives
// 31. Only a run beyond a double's range turns infinite and sets overflow. No digits after the
// prefix reads as 0, and decimals stays 0.
NumberText readHex(std::string_view t, size_t i, bool negative) {
    NumberText n;
    n.hex = true;
    double v = 0.0;
    for (int d; i < t.size() && (d = hexDigit(t[i])) >= 0; ++i) v = v * 16.0 + d;
    if (!std::isfinite(v)) n.overflow = true;
    n.value = negative ? -v : v;
    return n;
}
}  // namespace

NumberText readNumber(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const size_t start = i;
    bool negative = false;
    if (i < t.size() && t[i] == '-') {
        negative = true;
        ++i;
    }
    // The prefix is tested after the sign, so "-0x10" reads as -16.
    if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X'))
        return readHex(t, i + 2, negative);

    NumberText n;
    const size_t intStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    size_t digits = i - intStart;
    int fraction = 0;
    // A "." is taken only if some digit stands before or after it. Both "5." and ".5" become
    // non-integral, while a lone "." leaves zero digits and reads as 0.
    if (i < t.size() && t[i] == '.') {
        size_t f = i + 1;
        while (f < t.size() && isDigit(t[f])) ++f;
        fraction = static_cast<int>(f - i - 1);
        if (digits + fraction > 0) {
            n.integral = false;
            i = f;
            digits += fraction;
        }
    }
    if (digits == 0) return n;  // no leading number: 0
    long exponent = 0;
    // Accumulation stops once the exponent reaches 100000, so the long cannot overflow. An "e"
    // with no digits after it is not consumed, and the number stays integral.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t e = i + 1;
        bool expNegative = false;
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) expNegative = t[e++] == '-';
        const size_t expDigits = e;
        while (e < t.size() && isDigit(t[e])) {
            if (exponent < 100000) exponent = exponent * 10 + (t[e] - '0');
            ++e;
        }
        if (e > expDigits) {
            n.integral = false;
            if (expNegative) exponent = -exponent;
            i = e;
        } else {
            exponent = 0;
        }
    }

    // Integers that fit 64 bits are exact; everything else goes through from_chars, which is
    // locale-independent (the GUI may have switched the C locale's decimal point).
    if (n.integral && digits <= 18) {
        // At most 18 digits stays below 2^63, so v cannot overflow; "-42" gives -42.0.
        int64_t v = 0;
        for (size_t k = intStart; k < i; ++k) v = v * 10 + (t[k] - '0');
        n.value = static_cast<double>(negative ? -v : v);
        return n;
    }
    double v = 0.0;
    // For "1.25", digits is 3, fraction is 2 and exponent is 0, so e is -2, m is 125, and 125 /
    // 100 gives 1.25.
    if (digits <= 15 && exponent - fraction >= -22 && exponent - fraction <= 22) {
        // Both the mantissa (below 2^53) and the power of ten are exact doubles, so one IEEE
        // multiplication or division gives the correctly rounded value, as from_chars would.
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        int64_t m = 0;
        // The loop skips the point and stops at the exponent letter, collecting every mantissa
        // digit; 15 digits keep m below 2^53.
        for (size_t k = intStart; k < i && t[k] != 'e' && t[k] != 'E'; ++k)
            if (t[k] != '.') m = m * 10 + (t[k] - '0');
        const long e = exponent - fraction;
        v = e < 0 ? static_cast<double>(m) / kPow10[-e] : static_cast<double>(m) * kPow10[e];
        if (negative) v = -v;
    } else {
        // The span runs from the sign, with the blanks left out, to where the scan stopped, so
        // from_chars sees only the accepted number.
        std::string_view span = t.substr(start, i - start);
        auto r = std::from_chars(span.data(), span.data() + span.size(), v);
        if (r.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is reported.
            if (exponent < 0)
                v = 0.0;
            else
                n.overflow = true;
        }
    }
    n.value = v;
    // "1.5e-3" carries 1 + 3 = 4 places, and "12.5e3" gives 1 - 3, which clamps to 0.
    long places = static_cast<long>(fraction) - exponent;
    n.decimals = static_cast<int>(places < 0 ? 0 : places > kMaxDecimals ? kMaxDecimals : places);
    return n;
}

size_t floatText(double value, int decimals, char* out) {
    static constexpr uint64_t kPow10[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull};
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    const double scaled = value * static_cast<double>(kPow10[decimals]);
    double rounded = std::round(scaled);
    // A scaled value within representation error of a half rounds away from zero (2.675 is
    // 2.67499999... in binary and still gives 2.68), as the run-time rounds.
    const double frac = std::fabs(scaled - std::trunc(scaled));
    // The tolerance is the larger of 1e-12 and a few units of rounding error in scaled.
    if (std::fabs(frac - 0.5) < std::max(1e-12, std::fabs(scaled) * 8 * DBL_EPSILON))
        rounded = std::trunc(scaled) + (scaled < 0 ? -1.0 : 1.0);
    // The negated test also sends NaN and infinities to plainDecimal. Below 9e15 the rounded value
    // is an exact integer that fits a long long.
    if (!(std::fabs(rounded) < 9.0e15)) {
        const std::string t = rt::plainDecimal(value, decimals);
        std::memcpy(out, t.data(), std::min(t.size(), kFloatTextMax));
        return std::min(t.size(), kFloatTextMax);
    }
    const long long whole = static_cast<long long>(rounded);
    const uint64_t mag = whole < 0 ? static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
    char* p = out;
    // A value that rounds to zero, such as -0.004 at 2 places, prints without a sign.
    if (whole < 0) *p++ = '-';
    p = std::to_chars(p, p + 24, mag / kPow10[decimals]).ptr;
    if (decimals > 0) {
        *p++ = '.';
        uint64_t fp = mag % kPow10[decimals];
        // Digits are written right to left so leading zeros survive: a mag of 305 at 2 places
        // gives "3" and then "05".
        for (int k = decimals - 1; k >= 0; --k, fp /= 10) p[k] = static_cast<char>('0' + fp % 10);
        p += decimals;
    }
    return static_cast<size_t>(p - out);
}

int shortestDecimals(double value) {
    if (!std::isfinite(value)) return 0;
    // 0.1 fails at d = 0 because "0" reads back as 0, and it returns 1 at "0.1". If no count from
    // 0 to 14 matches, the result is 15 without a test.
    for (int d = 0; d < kMaxDecimals; ++d) {
        std::string t = rt::plainDecimal(value, d);
        double back = 0.0;
        std::from_chars(t.data(), t.data() + t.size(), back);
        if (back == value) return d;
    }
    return kMaxDecimals;
}

}  // namespace zv::json
