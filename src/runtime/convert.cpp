/*
 * Turns numbers, dates and the clock into text under the run-time Settings, and trims and
 * case-maps Windows-1252 text. plainDecimal rounds half away from zero and prints exact integer
 * digits. numberToText then swaps the decimal separator, groups thousands and pads to a fixed
 * width, in that order.
 */
#include "runtime/convert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zv::rt {

std::string plainDecimal(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    // Decimals are clamped to 0..15, so 10 to that power still fits in unsigned long long below.
    if (decimals > 15) decimals = 15;
    // Round half away from zero on the decimal digits, as the run-time does, rather than the
    // binary value's round-half-even: 2.675 with 2 decimals gives 2.68.
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    double rounded = std::round(scaled);
    // Correct for representation error just below a half (2.675 is 2.67499999...).
    double frac = std::fabs(scaled - std::trunc(scaled));
    // The tolerance grows with the magnitude. 1.005 with 2 decimals scales to just below 100.5,
    // falls inside it and becomes 101, giving "1.01". For negatives the step is away from zero, so
    // -2.675 gives -268.
    if (std::fabs(frac - 0.5) < std::max(1e-12, std::fabs(scaled) * 8 * DBL_EPSILON))
        rounded = std::trunc(scaled) + (scaled < 0 ? -1.0 : 1.0);
    char buf[400];
    // Below 9e15 the rounded value is an exact integer, so integer division splits the digits.
    // With 2 decimals, 268 gives 2 and 68, and 5 prints as "0.05" through the zero-padded width.
    // Larger values use printf's rounding of the unscaled value.
    if (std::fabs(rounded) < 9.0e15) {
        long long whole = static_cast<long long>(rounded);
        bool neg = whole < 0;
        unsigned long long mag =
            neg ? static_cast<unsigned long long>(-whole) : static_cast<unsigned long long>(whole);
        unsigned long long p = 1;
        for (int i = 0; i < decimals; ++i) p *= 10;
        unsigned long long ip = mag / p, fp = mag % p;
        if (decimals > 0)
            std::snprintf(buf, sizeof buf, "%s%llu.%0*llu", neg ? "-" : "", ip, decimals, fp);
        else
            std::snprintf(buf, sizeof buf, "%s%llu", neg ? "-" : "", ip);
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    }
    return buf;
}

namespace {
// Inserts the thousands separator into the integer digits of plain decimal text.
void groupThousands(std::string& t, char sep) {
    size_t begin = (!t.empty() && t[0] == '-') ? 1 : 0;
    size_t end = t.find_first_not_of("0123456789", begin);
    if (end == std::string::npos) end = t.size();
    // Insertions run from the right, so earlier positions stay valid: "-1234567.89" becomes
    // "-1234,567.89" and then "-1,234,567.89".
    for (size_t i = end; i > begin + 3; i -= 3) t.insert(i - 3, 1, sep);
}
}  // namespace

std::string numberToText(double value, int decimals, const Settings& s) {
    std::string t = plainDecimal(value, decimals);
    // The separator is swapped before grouping, so a '.' used as the thousands separator is not
    // rewritten. Grouping stops at the first non-digit, whatever the decimal separator is.
    if (decimals > 0 && s.decimalSep != '.')
        for (char& c : t)
            if (c == '.') c = s.decimalSep;
    if (s.grouping) groupThousands(t, s.thousandSep);
    if (s.fixedDigits) {
        // With 10 digits and 2 decimals the width is 13, so "1234.50" gets 6 leading spaces.
        // Grouping separators count toward the width, and longer text is never cut.
        size_t width = static_cast<size_t>(s.digits) + (decimals > 0 ? decimals + 1 : 0);
        if (t.size() < width) t.insert(0, width - t.size(), ' ');
    }
    return t;
}

std::string numberToText(const Value& v, const Settings& s) {
    if (v.type() == Type::Integer) {
        std::string t = std::to_string(v.asInt());
        if (s.grouping) groupThousands(t, s.thousandSep);
        if (s.fixedDigits && t.size() < static_cast<size_t>(s.digits))
            t.insert(0, s.digits - t.size(), ' ');
        return t;
    }
    return numberToText(v.asDouble(), v.decimals(), s);
}

std::string dateToText(Date d, const Settings& s) {
    std::string out;
    const std::string& f = s.dateFormat;
    int y = d.year(), m = d.month(), dd = d.day();
    for (size_t i = 0; i < f.size();) {
        char c = f[i];
        // Each run of one repeated character is one field. The year's width comes from the century
        // setting rather than the run's length, and an empty date prints blanks of that width.
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == c) ++n;
        int part = -1;
        if (c == 'Y' || c == 'y')
            part = y;
        else if (c == 'M' || c == 'm')
            part = m;
        else if (c == 'D' || c == 'd')
            part = dd;
        if (part < 0) {
            out.append(n, c);
        } else {
            size_t width = n;
            if (c == 'Y' || c == 'y') width = s.century ? 4 : 2;
            if (d.empty()) {
                out.append(width, ' ');
            } else {
                char buf[16];
                int shown = (width == 2 && (c == 'Y' || c == 'y')) ? part % 100 : part;
                std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(width), shown);
                out += buf;
            }
        }
        i += n;
    }
    return out;
}

std::string timeNow(const Settings& s) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", local.tm_hour, s.timeSep, local.tm_min,
                  s.timeSep, local.tm_sec);
    return buf;
}

std::string trimLeft(std::string_view t) {
    // Only spaces are trimmed; tabs and other blanks stay.
    size_t b = 0;
    while (b < t.size() && t[b] == ' ') ++b;
    return std::string(t.substr(b));
}
std::string trimRight(std::string_view t) {
    size_t e = t.size();
    while (e > 0 && t[e - 1] == ' ') --e;
    return std::string(t.substr(0, e));
}
std::string trim(std::string_view t) {
    return trimLeft(trimRight(t));
}

namespace {
unsigned char upperByte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // Latin-1 letters
    if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;  // š œ ž
    if (c == 0xFF) return 0x9F;                              // ÿ
    return c;
}
// Mirrors upperByte so that each pair maps back and forth; 0xDF falls in neither range and stays
// as it is.
unsigned char lowerByte(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
    if (c == 0x9F) return 0xFF;
    return c;
}
}  // namespace

std::string upper(std::string_view t) {
    std::string r(t);
    for (char& c : r) c = static_cast<char>(upperByte(static_cast<unsigned char>(c)));
    return r;
}
std::string lower(std::string_view t) {
    std::string r(t);
    for (char& c : r) c = static_cast<char>(lowerByte(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace zv::rt
