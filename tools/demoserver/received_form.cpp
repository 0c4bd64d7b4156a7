/*
 * Reads the first value of a form field, and builds the one-line log entry for a request, stamped
 * with the local time.
 */
#include "received_form.h"

#include <ctime>

namespace zv::demo {

std::string ReceivedForm::field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

std::string logLine(const ReceivedForm& form, std::string_view outcome) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own tm, so handler threads logging at once do not share the
    // static buffer of std::localtime.
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    // A field that is present several times is logged with its first value.
    auto shown = [&form](const char* name) { return form.has(name) ? form.field(name) : "-"; };
    std::string line = stamp;
    line += ' ';
    line += form.path;
    line += " DATAID=" + shown("DATAID");
    line += " DBVERSI=" + shown("DBVERSI");
    line += ' ';
    line += outcome;
    // A field value with line breaks must not split the entry.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return line;
}

}  // namespace zv::demo
