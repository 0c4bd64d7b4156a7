#pragma once
// Calendar date of the run-time: a proleptic Gregorian day, or the empty date.
//
// Held as a Julian Day Number (0 = empty), the same number the CDX key encoding of dates uses,
// so a date converts to its index key without a calendar round trip.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::rt {

class Date {
  public:
    Date() = default;  // the empty date
    // A date from its parts; an invalid combination (31 February, month 13) gives the empty date.
    static Date fromYmd(int year, int month, int day);
    // "YYYYMMDD" as DTOS writes it; blanks, "" or invalid digits give the empty date.
    static Date fromDtos(std::string_view text);
    static Date fromJulian(int64_t jdn) {
        Date d;
        d.jdn_ = jdn > 0 ? jdn : 0;
        return d;
    }
    static Date today();

    bool empty() const { return jdn_ == 0; }
    int64_t julian() const { return jdn_; }
    int year() const;
    int month() const;
    int day() const;

    // "YYYYMMDD", or eight blanks for the empty date.
    std::string dtos() const;

    Date addDays(int64_t n) const { return empty() ? Date() : fromJulian(jdn_ + n); }
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;

  private:
    void split(int& y, int& m, int& d) const;
    int64_t jdn_ = 0;
};

bool isValidYmd(int year, int month, int day);

}  // namespace zv::rt
