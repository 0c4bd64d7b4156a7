#include "runtime/settings.h"

namespace zv::rt {

// Starts from the fixed defaults and overrides ten fields; the rest, such as grouping and the time
// separator, keep their fixed values.
Settings Settings::startup() {
    Settings s = fixedDefaults();
    s.ansi = false;
    s.century = true;
    s.fixedDigits = true;
    s.digits = 20;
    s.floatDelta = 0.00000001;
    s.decimalSep = ',';
    s.thousandSep = '.';
    s.dateFormat = "DD/MM/YYYY";
    s.exclusive = false;
    s.driver = "DBFCDX";
    return s;
}

// The object is built once, on the first call, and every caller gets a writable reference to it.
Settings& settings() {
    static Settings s = Settings::startup();
    return s;
}

}  // namespace zv::rt
