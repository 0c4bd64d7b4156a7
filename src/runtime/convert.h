#pragma once
// Number, date and time to text under the run-time settings.
#include <string>

#include "runtime/date.h"
#include "runtime/settings.h"
#include "runtime/value.h"

namespace zv::rt {

// The run-time's number-to-text conversion (as Str() without width): integers in decimal; floats
// with the decimals they carry (a whole number held as float with 0 decimals has no fraction),
// the settings' decimal separator, no grouping. With fixed digits on, the text is padded on the
// left with blanks to the fixed width (digits, plus decimals and separator when there are any).
std::string numberToText(const Value& number, const Settings& s = settings());
std::string numberToText(double value, int decimals, const Settings& s = settings());

// Decimal text of a double with exactly `decimals` places and "." as separator, rounded half
// away from zero; no padding. The byte-level helper under the conversions above.
std::string plainDecimal(double value, int decimals);

// A date under the settings' date format ("DD/MM/YYYY" at start-up); the empty date gives the
// format with blanks for digits ("  /  /    ").
std::string dateToText(Date d, const Settings& s = settings());

// The current local time as "HH:MM:SS" (24-hour clock, the settings' time separator).
std::string timeNow(const Settings& s = settings());

// Trim helpers with the run-time's meaning of blank (space only, as AllTrim does).
std::string trimLeft(std::string_view t);
std::string trimRight(std::string_view t);
std::string trim(std::string_view t);
// Upper and lower case of ANSI (Windows-1252) text, letters of every language the code page has.
std::string upper(std::string_view t);
std::string lower(std::string_view t);

}  // namespace zv::rt
