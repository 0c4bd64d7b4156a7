#pragma once
// The data location rules: what the user typed or chose, normalised to the accounting package's
// data folder "ST_DB" and validated.
//
// On this platform the separator is "/" and names are case-sensitive, so the path keeps its
// letters as typed; only the last folder is recognised as "ST_DB" without regard to case and
// stored as "ST_DB/". A location that begins with a backslash is a network resource and refused.
#include <string>
#include <string_view>

namespace zv::ui {

inline constexpr const char* kEmptyLocationMessage = "Empty Location of VU-Voda Data!";
inline constexpr const char* kNetworkLocationMessage =
    "Access sharing data directly via Network Resource is not allowed!";

struct LocationCheck {
    std::string path;     // the normalised location, ending in "ST_DB/"; empty when refused
    std::string message;  // why it was refused; empty when accepted
};

// Normalises `typed` and tests that the folder exists. The current directory is left as it was.
LocationCheck checkDataLocation(std::string_view typed);

}  // namespace zv::ui
