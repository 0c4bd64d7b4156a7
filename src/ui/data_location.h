#pragma once
// The data location rules: what the user typed or chose, normalised to the accounting package's
// data folder "ST_DB" and validated.
//
// On this platform the separator is "/", names are case-sensitive and paths are bytes in the
// file system's own encoding, so the path keeps its bytes as typed. The last folder is the data
// folder when its name is ST_DB in any case; otherwise the data folder inside the typed one is
// meant. Either way it takes the spelling it has on disk ("st_db", "St_Db"), "ST_DB" when there
// is none. A location that begins with a backslash is a network resource and refused; one longer
// than the settings table can hold is refused, since it could not be stored and read back whole.
// On Windows the location is upper-cased and ends in "\ST_DB\" (names there ignore case), and one
// that begins with "/" is refused as well ("//server/share" is a network path there too).
#include <cstddef>
#include <string>
#include <string_view>

namespace zv::ui {

inline constexpr const char* kEmptyLocationMessage = "Empty Location of VU-Voda Data!";
inline constexpr const char* kNetworkLocationMessage =
    "Access sharing data directly via Network Resource is not allowed!";
// Bytes the STDB field of the settings table holds.
inline constexpr size_t kLocationWidth = 200;

struct LocationCheck {
    std::string path;     // the normalised location, ending in the data folder and "/"; empty when refused
    std::string message;  // why it was refused; empty when accepted
};

// Normalises `typed` and tests that the folder exists. The current directory is left as it was.
LocationCheck checkDataLocation(std::string_view typed);

}  // namespace zv::ui
