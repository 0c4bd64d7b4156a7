// The data location rules as they are on Windows: upper case, backslashes, drive letters, and
// network paths refused in either spelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "runtime/convert.h"
#include "ui/data_location.h"

namespace zv::ui {
namespace {

namespace fs = std::filesystem;

TEST(WindowsLocationTest, TypedLocationsNormaliseToTheUpperCaseDataFolder) {
    std::random_device random;
    fs::path root;
    // Tries random names until create_directory reports that it made a new folder, so each run
    // gets a root of its own under the temp directory.
    do root = fs::temp_directory_path() / ("zvloc-" + std::to_string(random()));
    while (!fs::create_directory(root));
    fs::create_directory(root / "acc");
    fs::create_directory(root / "acc" / "st_db");
    const std::string typed = root.string() + "\\acc";
    // The expected stored form is the typed folder in upper case, followed by the ST_DB subfolder
    // and a trailing backslash.
    const std::string stored = rt::upper(typed) + "\\ST_DB\\";
    const std::string cwd = fs::current_path().string();

    struct Case {
        std::string typed;
        std::string path;
        std::string message;
    } cases[] = {
        {typed, stored, ""},
        {"  " + typed + "\\  ", stored, ""},
        {typed + "\\st_db", stored, ""},
        {typed + "\\ST_DB\\", stored, ""},
        {"\\\\server\\share\\acc", "", kNetworkLocationMessage},
        {"//server/share/acc", "", kNetworkLocationMessage},
        {"\\acc", "", kNetworkLocationMessage},
        {"   ", "", kEmptyLocationMessage},
        {root.string() + "\\none", "",
         "System Could Not Find Location of VU-Voda Data ! ( " + rt::upper(root.string()) +
             "\\NONE\\ST_DB\\ )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const LocationCheck check = checkDataLocation(c.typed);
        EXPECT_EQ(check.path, c.path);
        EXPECT_EQ(check.message, c.message);
        // Checking a location must leave the process working directory as it was.
        EXPECT_EQ(fs::current_path().string(), cwd);
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of the test.
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace zv::ui
