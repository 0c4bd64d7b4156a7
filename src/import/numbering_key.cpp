// Key texts of the numbering and the shared helpers.
#include <cmath>
#include <string>

#include "http/global_variable.h"
#include "import/accounting_tables.h"
#include "import/functions.h"
#include "import/lock_retry.h"
#include "import/numbering.h"
#include "import/numbering_detail.h"

namespace zv::import {

namespace {
// Division-id width, 0 until setDivisionIdWidth is called; with 0 the division is written
// unpadded.
uint16_t g_divisionIdWidth = 0;
}  // namespace

namespace detail {
uint16_t numberingPeriod() {
    const http::GLOBALVARIABLE* context = http::GLOBALVARIABLE::instance();
    return context ? context->WNOSECARA : 0;
}
bool perDivision() {
    const http::GLOBALVARIABLE* context = http::GLOBALVARIABLE::instance();
    return context && context->LNOPERDIVISI;
}

std::string zeroPadded(int64_t number, int width) {
    const bool negative = number < 0;
    // Negating number + 1 first keeps the most negative value from overflowing; for -5 it gives 4,
    // then 5.
    const uint64_t magnitude = negative ? uint64_t(-(number + 1)) + 1 : uint64_t(number);
    std::string digits = std::to_string(magnitude);
    const int sign = negative ? 1 : 0;
    // The width counts the sign: zeroPadded(-5, 3) pads "5" to "05" and returns "-05"; digits
    // longer than the width are kept whole.
    if (static_cast<int>(digits.size()) + sign < width)
        digits.insert(0, static_cast<size_t>(width - sign) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

int64_t wholeNumber(const rt::Value& value) {
    if (value.type() == rt::Type::Integer) return value.asInt();
    // llround rounds halves away from zero, so 2.5 gives 3.
    if (value.type() == rt::Type::Float) return std::llround(value.asDouble());
    return 0;
}

bool appendKeepingLocks(engine::WorkArea& area, int retries) {
    LockRetryPacer pacer(retries);
    for (;;) {
        // An append with a network error counts as refused; each refusal spends one paced wait,
        // and with retries <= 0 there is no limit.
        if (area.append(false) && !area.netErr()) return true;
        if (!pacer.wait()) return false;
    }
}
}  // namespace detail

void setDivisionIdWidth(uint16_t width) {
    g_divisionIdWidth = width;
}
uint16_t divisionIdWidth() {
    return g_divisionIdWidth;
}

std::string KontNo_Suffix(int year, int month, int day, int64_t division) {
    std::string suffix;
    // A period other than day, month and year adds no date part (0 included, as without an
    // application context), leaving at most the division.
    switch (static_cast<tables::Period>(detail::numberingPeriod())) {
        case tables::Period::Day:
            suffix = detail::zeroPadded(year, 4) + detail::zeroPadded(month, 2) +
                     detail::zeroPadded(day, 2);
            break;
        case tables::Period::Month:
            suffix = detail::zeroPadded(year, 4) + detail::zeroPadded(month, 2);
            break;
        case tables::Period::Year:
            suffix = detail::zeroPadded(year, 4);
            break;
    }
    // Division 4 with a division-id width of 3 appends "004".
    if (detail::perDivision()) suffix += detail::zeroPadded(division, divisionIdWidth());
    return suffix;
}

std::string KontNo_DocKey(int64_t number, rt::Date date, int64_t division, uint16_t noWidth) {
    // The padded number comes first: number 12 with noWidth 5 gives "00012" followed by the
    // suffix.
    return detail::zeroPadded(number, noWidth) +
           KontNo_Suffix(import::year(date), import::month(date), import::day(date), division);
}

std::string TableID_Text(uint32_t recordNumber) {
    return recordNumber == tables::tablid::kSalordTable ? tables::tablid::kSalordName
                                                        : tables::tablid::kUnknownName;
}

}  // namespace zv::import
