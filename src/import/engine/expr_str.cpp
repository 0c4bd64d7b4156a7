#include "import/engine/expr_str.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/runtime_error.h"

namespace zv::engine::expr {

namespace {

// |value| as decimal digits rounded half away from zero to `decimals` places. The rounding
// works on the shortest decimal text that reads back as the same double (at most 17 digits),
// i.e. the number as it was written: 8.995 rounds to 9.00 although its binary value is
// 8.99499999... This is what the run-time's own correction for such values achieves.
// Returns the digits of the integer part (no leading zeros, at least "0") and of the fraction.
void decimalDigits(double magnitude, int decimals, std::string& intPart, std::string& fraction) {
    if (magnitude < 9e15 && magnitude == std::trunc(magnitude)) {  // whole: exact and quick
        intPart = std::to_string(static_cast<uint64_t>(magnitude));
        fraction.assign(decimals, '0');
        return;
    }
    char buf[40];
    int precision = 15;
    for (; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
        if (std::strtod(buf, nullptr) == magnitude) break;
    }
    if (precision == 17) std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    // buf: d.ddd...e[+-]xx
    std::string digits;
    digits.reserve(17);
    digits += buf[0];
    const char* e = std::strchr(buf, 'e');
    digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    int exp10 = std::atoi(e + 1);
    int point = exp10 + 1;  // digits before the decimal point
    int keep = point + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        for (int i = keep - 1; up && i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                up = false;
            }
        }
        if (up) {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    // Place the digits around the point.
    if (point > 0) {
        if (static_cast<int>(digits.size()) < point) digits.append(point - digits.size(), '0');
        intPart = digits.substr(0, point);
        fraction = digits.substr(point);
    } else {
        intPart.clear();
        fraction.assign(-point, '0');
        fraction += digits;
    }
    if (static_cast<int>(fraction.size()) < decimals)
        fraction.append(decimals - fraction.size(), '0');
    fraction.resize(decimals);
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

}  // namespace

std::string formatNumber(double value, int size, int decimals) {
    if (size <= 0) return {};
    if (decimals < 0) decimals = 0;
    // The shortest text is one digit, the point and the decimals.
    if (!std::isfinite(value) || (decimals > 0 && decimals + 2 > size))
        return std::string(size, '*');
    std::string intPart, fraction;
    decimalDigits(std::fabs(value), decimals, intPart, fraction);
    bool nonZero = intPart != "0" || fraction.find_first_not_of('0') != std::string::npos;
    std::string out;
    if (value < 0 && nonZero) out += '-';
    out += intPart;
    if (decimals > 0) {
        out += '.';
        out += fraction;
    }
    if (static_cast<int>(out.size()) > size) return std::string(size, '*');
    out.insert(0, size - out.size(), ' ');
    return out;
}

std::string strDefault(const Num& n) {
    int width = n.width;
    if (width <= 0) width = (n.value >= 10000000000.0 || n.value <= -1000000000.0) ? 20 : 10;
    if (width > 90) width = 90;
    int size = n.decimals > 0 ? width + 1 + n.decimals : width;
    return formatNumber(n.value, size, n.decimals);
}

int strWidthSize(int width) {
    return width < 1 ? 10 : width;
}

std::string strWidth(double value, int width, int decimals) {
    int size = strWidthSize(width);
    if (size > 65535)
        rt::raise(rt::GenCode::StrOverflow, "BASE", "STR", "Text longer than 65535 characters");
    // A width of one leaves no room for a point; the decimals are then ignored.
    int dec = (size > 1 && decimals > 0) ? decimals : 0;
    return formatNumber(value, size, dec);
}

std::string zeroFill(std::string s) {
    if (!s.empty() && s[0] == '*') return s;
    size_t minus = s.find('-');
    for (char& c : s) {
        if (c != ' ') break;
        c = '0';
    }
    if (minus != std::string::npos) {
        s[minus] = '0';
        s[0] = '-';
    }
    return s;
}

Num valueOf(std::string_view t) {
    // Width and decimals: as many integer positions as the text has before its point (the whole
    // text when there is no point or it is last), the rest after the point as decimals.
    int len = static_cast<int>(t.size());
    int dot = 0;
    while (dot < len && t[dot] != '.') ++dot;
    Num n;
    if (dot >= len - 1) {
        n.width = static_cast<int16_t>(len);
    } else {
        n.decimals = static_cast<int16_t>(len - dot - 1);
        int w = dot;
        if (w == 0 || (w == 1 && t[0] == '-')) ++w;
        n.width = static_cast<int16_t>(w);
    }

    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
    std::string number;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) number += t[i++];
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    n.value = digits ? std::strtod(number.c_str(), nullptr) : 0.0;
    if (n.value == 0.0) n.value = 0.0;  // no negative zero
    return n;
}

}  // namespace zv::engine::expr
