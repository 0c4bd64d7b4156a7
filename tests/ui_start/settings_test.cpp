// The settings table "VODOVIR.DAT": created on first run, read at construction, saved by a
// clicked Start only.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "importer_fixture.h"
#include "platform/file_system.h"
#include "ui/settings_table.h"

namespace zv::testing {
namespace {

class SettingsTest : public ImporterFixture {
  protected:
    std::vector<Record> settings() { return readTable(folder + "/VODOVIR.DAT"); }
};

TEST_F(SettingsTest, FirstRunCreatesTheTableWithOneRecordOfInterval10) {
    ASSERT_FALSE(platform::IsFilePresent(folder + "/VODOVIR.DAT"));
    openWindow();
    const std::vector<Record> records = settings();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text("AKTIF"), "");
    EXPECT_EQ(records[0].text("STDB"), "");
    EXPECT_EQ(records[0].num("IMPORT"), 10);
    EXPECT_EQ(gui.text(ui::ctl::IMPORTSETIAP), "10");
    EXPECT_EQ(gui.text(ui::ctl::LOKASISTDB), "");
    EXPECT_TRUE(context.CLOKASISTDB.empty());
    EXPECT_TRUE(gui.errorBoxes.empty());  // quiet
    EXPECT_EQ(gui.focus, ui::ctl::LOKASISTDB);
    EXPECT_FALSE(window->scheduleActive);
    EXPECT_EQ(import::workspace().find(ui::kSettingsAlias), nullptr);  // closed again
}

TEST_F(SettingsTest, TableHasTheThreeFieldsAsCreated) {
    openWindow();
    engine::Workspace ws;
    engine::WorkArea& a = ws.use(folder + "/VODOVIR.DAT", "", true, true);
    ASSERT_EQ(a.fieldCount(), 3);
    const std::tuple<const char*, char, int> expected[] = {
        {"AKTIF", 'C', 80}, {"STDB", 'C', 200}, {"IMPORT", 'N', 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.fieldName(i + 1), std::get<0>(expected[i]));
        EXPECT_EQ(a.fieldType(i + 1), std::get<1>(expected[i]));
        EXPECT_EQ(a.fieldWidth(i + 1), std::get<2>(expected[i]));
        EXPECT_EQ(a.fieldDecimals(i + 1), 0);
    }
}

TEST_F(SettingsTest, ClickedStartSavesEvenWhenALaterCheckFails) {
    makeDatabase({.versi = 853});
    openWindow();
    clickStart(folder, "7");
    ASSERT_EQ(gui.errorBoxes.size(), 1u);  // the version box
    const std::vector<Record> records = settings();
    EXPECT_EQ(records[0].text("STDB"), stdb());
    EXPECT_EQ(records[0].num("IMPORT"), 7);
}

TEST_F(SettingsTest, ClickedStartSavesWhenTheAccountingTablesAreMissing) {
    std::filesystem::create_directories(folder + "/acc/ST_DB");
    openWindow();
    clickStart(folder + "/acc", "9");
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].text,
              "Missing file S_KONTRO.KVX (You must using the newest version of VU-Vodatansi) !");
    EXPECT_EQ(settings()[0].text("STDB"), folder + "/acc/ST_DB/");
}

TEST_F(SettingsTest, AutomaticStartResumesWithoutWritingTheSettings) {
    makeDatabase();
    ASSERT_EQ(ui::saveSettings(stdb(), 6), ui::SaveResult::Saved);
    const auto before = std::filesystem::last_write_time(folder + "/VODOVIR.DAT");
    server->queueOrders({orderFromJson(orderJson(60001, 1))});
    openWindow();
    EXPECT_EQ(gui.text(ui::ctl::LOKASISTDB), stdb());
    EXPECT_EQ(gui.text(ui::ctl::IMPORTSETIAP), "6");
    EXPECT_TRUE(window->scheduleActive);
    EXPECT_EQ(gui.timers.at(ui::kScheduleTimerId), 6u * 60000u);
    EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 1u);  // the first cycle ran
    EXPECT_EQ(std::filesystem::last_write_time(folder + "/VODOVIR.DAT"), before);
}

TEST_F(SettingsTest, StoredIntervalOutOfRangeShowsItsBoxAtStartUp) {
    makeDatabase();
    ASSERT_EQ(ui::saveSettings(stdb(), 900), ui::SaveResult::Saved);
    openWindow();
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].text,
              "Invalid Import Every ??? minutes, valid value is '5 minutes - 800 minutes' !");
    EXPECT_FALSE(gui.visible);
    EXPECT_FALSE(window->scheduleActive);
    EXPECT_EQ(settings()[0].num("IMPORT"), 900);
}

TEST_F(SettingsTest, RecordLockedByAnotherUserIsNotOverwritten) {
    makeDatabase();
    openWindow();
    engine::Workspace other;
    engine::WorkArea& a = other.use(folder + "/VODOVIR.DAT", "", true, false);
    ASSERT_TRUE(a.rlock(1));
    EXPECT_EQ(ui::saveSettings(stdb(), 6), ui::SaveResult::Locked);
    a.unlockAll();
    EXPECT_EQ(ui::saveSettings(stdb(), 6), ui::SaveResult::Saved);
}

}  // namespace
}  // namespace zv::testing
