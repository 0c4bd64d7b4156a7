#pragma once
// One request as the server received it: its path and the form fields it carried, and the
// one-line log entry written for it.
#include <map>
#include <string>
#include <string_view>

namespace zv::demo {

struct ReceivedForm {
    std::string path;  // as requested, a doubled leading slash included
    std::multimap<std::string, std::string> fields;

    // The first value of the field, or "" when the request did not carry it.
    std::string field(const std::string& name) const;
    bool has(const std::string& name) const { return fields.count(name) > 0; }
};

// "<local date and time> <path> DATAID=<v> DBVERSI=<v> <outcome>", a missing field shown as "-".
std::string logLine(const ReceivedForm& form, std::string_view outcome);

}  // namespace zv::demo
