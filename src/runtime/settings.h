#pragma once
// Run-time settings: the international formats every number/date-to-text conversion reads.
//
// One process-wide object (settings()), made at start-up; tests build their own and pass it
// to the conversions that take one explicitly.
#include <string>

namespace zv::rt {

struct Settings {
    char decimalSep = '.';
    char thousandSep = ',';
    // Groups the integer digits of numbers by thousands. The run-time never groups; a locale that
    // did would break the regional check, which is what this lets a test build.
    bool grouping = false;
    char timeSep = ':';
    bool amPm = false;
    std::string dateFormat = "MM/DD/YY";
    int decimals = 2;  // decimals shown by default
    bool century = false;
    bool fixedDigits = false;
    int digits = 10;
    double floatDelta = 0.0;  // float comparison tolerance
    bool ansi = true;         // off: table text is OEM and converted at field get/put
    bool exclusive = false;   // default table opening
    std::string driver = "DBFNTX";

    // The run-time's fixed defaults, independent of the operating system's locale.
    static Settings fixedDefaults() { return Settings(); }
    // The fixed defaults with the start-up overrides applied (start-up steps 1 to 9).
    static Settings startup();
};

// The process-wide settings. Start-up replaces them; everything else only reads.
Settings& settings();

}  // namespace zv::rt
