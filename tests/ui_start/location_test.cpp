// The data location rules and the shared-mode marker.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "importer_fixture.h"
#include "platform/file.h"
#include "ui/data_location.h"
#include "ui/settings_table.h"

// posix_spawn takes the environment to hand on; the standard headers need not declare environ, so
// it is declared here.
extern char** environ;

namespace zv::testing {
namespace {

// Creates a valid data folder under the fixture's folder before the window opens, so folder/Acc is
// a location the checks accept.
class LocationTest : public ImporterFixture {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder + "/Acc/ST_DB");
        openWindow();
    }
    // Types into the location field, then asks the window to check it; quiet is passed through,
    // and the result is the normalised location or empty when refused.
    std::string check(const std::string& typed, bool quiet = false) {
        gui.setText(ui::ctl::LOKASISTDB, typed);
        return window->LOKASIDATASTDB(quiet);
    }
};

TEST_F(LocationTest, NormalisedToTheDataFolder) {
    const std::string expected = folder + "/Acc/ST_DB/";
    // A trailing separator, a missing ST_DB, surrounding blanks and a lower-case st_db for the
    // upper-case folder on disk all normalise to the same result.
    const std::string typed[] = {folder + "/Acc",          folder + "/Acc/",
                                 folder + "/Acc/ST_DB",    folder + "/Acc/ST_DB/",
                                 "  " + folder + "/Acc  ", folder + "/Acc/st_db/"};
    for (const std::string& t : typed) {
        EXPECT_EQ(check(t), expected) << t;
        EXPECT_EQ(gui.text(ui::ctl::LOKASISTDB), t);  // the field keeps what was typed
    }
    EXPECT_TRUE(gui.errorBoxes.empty());
}

// name becomes the suffix of the generated test name.
struct RefusalCase {
    const char* name;
    std::string typed;  // "@" stands for the temporary folder
    std::string message;
};

class LocationRefusalTest : public LocationTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LocationRefusalTest, RefusedWithItsMessageUnlessQuiet) {
    // Replaces only the first '@', which is all any case uses.
    auto expand = [&](std::string s) {
        if (size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, folder);
        return s;
    };
    // The quiet check runs first, so an empty errorBoxes afterwards proves quiet shows no box; the
    // loud one then must show exactly one.
    EXPECT_EQ(check(expand(GetParam().typed), true), "");
    EXPECT_TRUE(gui.errorBoxes.empty());
    EXPECT_EQ(check(expand(GetParam().typed)), "");
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].text, expand(GetParam().message));
    EXPECT_EQ(gui.errorBoxes[0].owner, ui::Owner::MainWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocationRefusalTest,
    ::testing::Values(
        RefusalCase{"Empty", "   ", "Empty Location of VU-Voda Data!"},
        RefusalCase{"NetworkShare", "\\\\server\\share\\acc",
                    "Access sharing data directly via Network Resource is not allowed!"},
        RefusalCase{"MissingDataFolder", "@/Other",
                    "System Could Not Find Location of VU-Voda Data ! ( @/Other/ST_DB/ )"},
        RefusalCase{"NamesAreCaseSensitive", "@/acc",
                    "System Could Not Find Location of VU-Voda Data ! ( @/acc/ST_DB/ )"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names as the file system has them: bytes kept as typed, the data folder in any case as it is
// spelled on disk, the root folder itself.
TEST_F(LocationTest, FolderNamesAreTakenAsTheFileSystemHasThem) {
    const std::string umlaut = "B\xC3\xBCro";  // UTF-8, as a Linux file system names it
    std::filesystem::create_directories(folder + "/" + umlaut + "/ST_DB");
    // The same data folder name spelled in lower and in mixed case on disk.
    std::filesystem::create_directories(folder + "/Low/st_db");
    std::filesystem::create_directories(folder + "/Mixed/St_Db");
    // Each typed location must come back spelled as on disk: /Low/ST_DB/ typed gives /Low/st_db/,
    // and /Acc/st_db/ gives the /Acc/ST_DB/ that SetUp made.
    const struct {
        std::string typed, expected;
    } cases[] = {
        {"/" + umlaut, "/" + umlaut + "/ST_DB/"},
        {"/" + umlaut + "/ST_DB/", "/" + umlaut + "/ST_DB/"},
        {"/Low", "/Low/st_db/"},
        {"/Low/st_db", "/Low/st_db/"},
        {"/Low/ST_DB/", "/Low/st_db/"},
        {"/Mixed/", "/Mixed/St_Db/"},
        {"/Acc/st_db/", "/Acc/ST_DB/"},
    };
    for (const auto& c : cases) EXPECT_EQ(check(folder + c.typed), folder + c.expected) << c.typed;
    EXPECT_TRUE(gui.errorBoxes.empty());
    // The root's message names "/ST_DB/", and a root location has "/" as its root folder.
    EXPECT_EQ(ui::checkDataLocation("/").message,
              "System Could Not Find Location of VU-Voda Data ! ( /ST_DB/ )");
}

TEST_F(LocationTest, LocationLongerThanTheSettingsFieldIsRefused) {
    // folder plus a 200-character name is already longer than 200 before ST_DB is added.
    const std::string deep = folder + "/" + std::string(200, 'x');
    std::filesystem::create_directories(deep + "/ST_DB");
    EXPECT_EQ(check(deep), "");
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].text,
              "Location of VU-Voda Data is too long to be stored: at most 200 characters ! ( " +
                  deep + "/ST_DB/ )");
    // One that just fits is accepted and comes back whole from the settings table.
    const std::string fits = folder + "/" + std::string(200 - folder.size() - 8, 'y');
    // fits is folder, '/', then 200 - s - 8 letters, where s is folder.size(); adding '/ST_DB/'
    // (7) gives s + 1 + (192 - s) + 7 = 200 characters exactly.
    std::filesystem::create_directories(fits + "/ST_DB");
    ASSERT_EQ(check(fits).size(), 200u);
    // The interval 5 is stored beside it; only the location is read back here.
    ASSERT_EQ(ui::saveSettings(fits + "/ST_DB/", 5), ui::SaveResult::Saved);
    EXPECT_EQ(ui::readSettings().location, fits + "/ST_DB/");
}

TEST_F(LocationTest, NonAsciiLocationIsStoredAndReadBackUnchanged) {
    const std::string location = folder + "/Caf\xC3\xA9 \xE2\x82\xAC/ST_DB/";  // UTF-8
    std::filesystem::create_directories(location);
    // Saved with interval 7; both values must read back unchanged, the UTF-8 bytes included.
    ASSERT_EQ(ui::saveSettings(location, 7), ui::SaveResult::Saved);
    const ui::StoredSettings stored = ui::readSettings();
    EXPECT_EQ(stored.location, location);
    EXPECT_EQ(stored.interval, 7);
}

TEST_F(LocationTest, ValidationLeavesTheCurrentDirectoryAlone) {
    // Checking both an existing and a missing folder must leave the working directory where it
    // was.
    const auto before = std::filesystem::current_path();
    check(folder + "/Acc");
    check(folder + "/Missing");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// A folder dialog that answers from a script.
class BrowsingGui : public ui::testing::FakeGui {
  public:
    std::optional<std::string> answer;
    std::string title, start;
    // Records the title and start folder the window asked with, then returns the scripted answer.
    std::optional<std::string> folderDialog(const std::string& t, const std::string& s) override {
        title = t, start = s;
        return answer;
    }
};

// Builds its own window without the fixture, pointing the settings at a fresh temporary folder;
// the window lives in the inner block so it is destroyed before the settings folder is reset and
// removed.
TEST(BrowseTest, ChosenFolderGoesIntoTheFieldUncheckedAndCancelKeepsIt) {
    BrowsingGui gui;
    http::GLOBALVARIABLE context;
    std::string tmpl = (std::filesystem::temp_directory_path() / "zvbrowse-XXXXXX").string();
    const std::string folder = ::mkdtemp(tmpl.data());
    ui::setSettingsFolder(folder);
    {
        ui::WINSTARTING window(gui, context, [](const std::string&) {});
        gui.setText(ui::ctl::LOKASISTDB, "/typed");
        // A folder that does not exist still goes into the field as chosen, with no check.
        gui.answer = "/no/such/folder";
        window.buttonClicked(ui::ctl::BROWSELOKASISTDB);
        EXPECT_EQ(gui.title, "Select Location of VU-Voda Data:");
        // The dialog opens at the text already in the field.
        EXPECT_EQ(gui.start, "/typed");
        EXPECT_EQ(gui.text(ui::ctl::LOKASISTDB), "/no/such/folder");
        EXPECT_EQ(gui.focus, ui::ctl::LOKASISTDB);
        gui.answer.reset();
        window.BROWSELOKASISTDB();
        EXPECT_EQ(gui.text(ui::ctl::LOKASISTDB), "/no/such/folder");
    }
    ui::setSettingsFolder("");
    std::filesystem::remove_all(folder);
}

// SetUp stores the database path in the context, so NEEDSHARED can be called without pressing
// Start first.
class SharedModeTest : public ImporterFixture {
  protected:
    void SetUp() override {
        makeDatabase();
        openWindow();
        context.CLOKASISTDB = stdb();
    }
    // The marker lives at the root folder, beside ST_DB, not inside it.
    std::string marker() { return folder + "/CopyStv.rgt"; }
};

TEST_F(SharedModeTest, CreatedWithBannerAndHeldOnceAcrossTwoStarts) {
    ASSERT_TRUE(window->NEEDSHARED());
    // A second NEEDSHARED must return the same handle: the marker is opened once, not once per
    // start.
    const platform::File* held = window->sharedMarker();
    ASSERT_NE(held, nullptr);
    EXPECT_GT(std::filesystem::file_size(marker()), 0u);
    EXPECT_TRUE(window->NEEDSHARED());
    EXPECT_EQ(window->sharedMarker(), held);
    // Another program cannot take it exclusively while it is held, but can share it.
    EXPECT_EQ(
        platform::File::open(marker(), platform::Access::ReadWrite, platform::Share::Exclusive),
        nullptr);
    EXPECT_NE(
        platform::File::open(marker(), platform::Access::ReadWrite, platform::Share::DenyNone),
        nullptr);
}

TEST_F(SharedModeTest, ExclusiveHolderRefusesStartWithTheMessage) {
    // This test holds the marker exclusively before Start is pressed.
    auto exclusive = platform::File::create(marker(), platform::Share::Exclusive);
    ASSERT_NE(exclusive, nullptr);
    clickStart(folder);
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].text,
              "System failed enter to Shared Mode!\r\nAnother user is opening this application "
              "exclusively!");
    EXPECT_EQ(window->sharedMarker(), nullptr);
    EXPECT_FALSE(window->scheduleActive);
    EXPECT_EQ(server->requestCount("/kvphp/getsalord.php"), 0u);
}

// Whether another process could take `path` exclusively (it says so by its exit status).
bool freeForAnotherProcess(const std::string& path) {
    pid_t pid = -1;
    // The probe program's path comes from ZV_SHARE_PROBE; it gets the marker path as its only
    // argument.
    std::string exe = ZV_SHARE_PROBE;
    char* argv[] = {exe.data(), const_cast<char*>(path.c_str()), nullptr};
    // A failed spawn counts as not free.
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit 0 means free and 1 taken; any other status, a crash included, fails the test and also
    // returns false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SharedModeTest, ALocationChangeExchangesTheMarkerForTheNewRoot) {
    std::filesystem::create_directories(folder + "/B");
    // A second valid root at folder/B, holding a copy of the same database.
    std::filesystem::copy(stdb(), folder + "/B/ST_DB", std::filesystem::copy_options::recursive);
    clickStart(folder);
    ASSERT_TRUE(window->scheduleActive) << ::testing::PrintToString(gui.errorBoxes.size());
    window->buttonClicked(ui::ctl::BUTTONSTOP);
    clickStart(folder + "/B");
    ASSERT_TRUE(window->scheduleActive);
    // After the second Start only B's marker is held; the first root's has been let go.
    EXPECT_TRUE(freeForAnotherProcess(marker()));
    EXPECT_FALSE(freeForAnotherProcess(folder + "/B/CopyStv.rgt"));

    // Back at the first root: the second is free again.
    window->buttonClicked(ui::ctl::BUTTONSTOP);
    clickStart(folder);
    EXPECT_FALSE(freeForAnotherProcess(marker()));
    EXPECT_TRUE(freeForAnotherProcess(folder + "/B/CopyStv.rgt"));
}

TEST_F(SharedModeTest, ReleasedWhenTheDatabaseChecksFailAndWhenTheWindowCloses) {
    // Version 853 is refused by the database checks, so this Start ends without a held marker.
    makeDatabase({.versi = 853});
    clickStart(folder);
    EXPECT_EQ(window->sharedMarker(), nullptr);
    makeDatabase();
    clickStart(folder);
    EXPECT_NE(window->sharedMarker(), nullptr);
    window->CLOSE();
    EXPECT_EQ(window->sharedMarker(), nullptr);
    // Closing only lets go of the marker; the file stays on disk.
    EXPECT_TRUE(std::filesystem::exists(marker()));
}

}  // namespace
}  // namespace zv::testing
