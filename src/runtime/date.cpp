/*
 * Converts between year-month-day parts, "YYYYMMDD" text and the Julian Day Number that a Date
 * holds. Parts are validated, turned into a day number and stored. Every read of year, month or
 * day splits that number back into parts again. Invalid input at any entry gives the empty date,
 * whose parts read as 0 and whose text is eight blanks.
 */
#include "runtime/date.h"

#include <cstdio>
#include <ctime>

namespace zv::rt {

namespace {
// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Example: 2000-01-01 gives a=1, yy=6799, mm=10, and 1+306+2481635+1699-67+16-32045 = 2451545.
int64_t toJulian(int y, int m, int d) {
    // Fliegel & Van Flandern, valid for the proleptic Gregorian calendar.
    int64_t a = (14 - m) / 12;
    int64_t yy = y + 4800 - a;
    int64_t mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
}  // namespace

bool isValidYmd(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Limiting years to 1..9999 gives every accepted date a positive day number and a four-digit
    // year for dtos.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    int limit = days[m - 1] + (m == 2 && leap(y) ? 1 : 0);
    return d <= limit;
}

Date Date::fromYmd(int y, int m, int d) {
    if (!isValidYmd(y, m, d)) return Date();
    return fromJulian(toJulian(y, m, d));
}

Date Date::fromDtos(std::string_view t) {
    if (t.size() != 8) return Date();
    int v[8];
    for (size_t i = 0; i < 8; ++i) {
        // Blanks fail here, so eight blanks give the empty date; digits spelling 30 February pass
        // this loop and are rejected by fromYmd.
        if (t[i] < '0' || t[i] > '9') return Date();
        v[i] = t[i] - '0';
    }
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    int m = v[4] * 10 + v[5];
    int d = v[6] * 10 + v[7];
    return fromYmd(y, m, d);
}

Date Date::today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The inverse of toJulian, counting months from March so that the leap day falls at the end of a
// year. 2451545 traces to b=67, dd=99, e=306, mm=10, which gives day 1, month 1, year 2000.
void Date::split(int& y, int& m, int& d) const {
    int64_t a = jdn_ + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t dd = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * dd / 4;
    int64_t mm = (5 * e + 2) / 153;
    d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
    m = static_cast<int>(mm + 3 - 12 * (mm / 10));
    y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
}

int Date::year() const {
    if (empty()) return 0;
    int y, m, d;
    split(y, m, d);
    return y;
}
int Date::month() const {
    if (empty()) return 0;
    int y, m, d;
    split(y, m, d);
    return m;
}
int Date::day() const {
    if (empty()) return 0;
    int y, m, d;
    split(y, m, d);
    return d;
}

std::string Date::dtos() const {
    if (empty()) return std::string(8, ' ');
    int y, m, d;
    split(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

}  // namespace zv::rt
