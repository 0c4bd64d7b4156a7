// The idle-time verifier on the importer as it runs: damage found before the first cycle stops
// every cycle from writing into the table (one error line each), and the table is cleared once
// the index is rebuilt, by the verifier's next pass or by the cycle itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo_database.h"
#include "import/engine/workspace.h"
#include "import/table_health.h"
#include "import/verifier.h"
#include "importer_fixture.h"
#include "table_bytes.h"
#include "table_check.h"

namespace zv::testing {
namespace {

constexpr const char* kDamageLine =
    "S_SALORD.KVX, tag KVSO_ID is damaged: record 3: its key is not in the tag. Reindex "
    "S_SALORD in the accounting package; until then no order is written into it !";

class VerifierTest : public ImporterFixture {
  protected:
    // Five orders; header 3 changed behind the index's back, and one new order waiting.
    void SetUp() override {
        makeDatabase({.orders = 5, .linesPerOrder = 1});
        pokeNumber(salord(), 3, "KVSO_ID", 59999);
        server->queueOrders({orderFromJson(orderJson(61001, 2))});
        tableBefore = fileBytes(salord());
        indexBefore = fileBytes(stdb() + "S_SALORD.CDX");
    }
    std::string salord() const { return stdb() + "S_SALORD.KVX"; }
    size_t acknowledgements() { return server->requestCount("/kvphp/updatesalord.php"); }
    size_t count(const std::vector<std::string>& lines, const std::string& text) {
        return std::count(lines.begin(), lines.end(), text);
    }
    void tick(uint32_t timer) { window->DISPATCH(ui::Event{ui::Event::Kind::Timer, timer}); }
    // A reindex as the package makes one: a new index file, every tag built from the records.
    void reindexSalord() {
        std::filesystem::remove(stdb() + "S_SALORD.CDX");
        engine::Workspace ws;
        engine::WorkArea& area = ws.use(salord(), "", /*shared=*/false, /*readOnly=*/false);
        area.addTag({"KVSO_ID", "KVSO_ID", ""});
        area.addTag({"NO", tools::demoNoKeyExpression(3, false), ""});
        area.addTag({"ID", "ID", ""});
    }
    // Started on the damaged database: the verifier's pass found the damage, the cycle wrote
    // nothing and acknowledged nothing.
    void startRefused() {
        openWindow();
        clickStart(folder);
        EXPECT_EQ(count(errorLines(), kDamageLine), 2u) << ::testing::PrintToString(lines());
        ASSERT_FALSE(gui.balloons.empty());
        EXPECT_EQ(gui.balloons.back().text, kDamageLine);
        EXPECT_EQ(acknowledgements(), 0u);
        EXPECT_EQ(server->queue().size(), 1u);
        EXPECT_EQ(fileBytes(salord()), tableBefore);
        EXPECT_EQ(fileBytes(stdb() + "S_SALORD.CDX"), indexBefore);
    }
    void expectImported() {
        EXPECT_EQ(acknowledgements(), 1u) << ::testing::PrintToString(lines());
        EXPECT_EQ(server->queue().size(), 0u);
        EXPECT_EQ(readTable(salord()).size(), 6u);
        for (const auto& report : tools::checkFolder(stdb()))
            EXPECT_TRUE(report.ok) << report.line();
        EXPECT_EQ(import::tableHealth().find("S_SALORD.KVX"), nullptr);
    }
    std::string tableBefore, indexBefore;
};

TEST_F(VerifierTest, DamageStopsEveryCycleUntilTheVerifierFindsTheRebuiltTableSound) {
    startRefused();
    tick(ui::kScheduleTimerId);  // says so again, still writes nothing
    EXPECT_EQ(count(errorLines(), kDamageLine), 3u);
    EXPECT_EQ(acknowledgements(), 0u);
    EXPECT_EQ(fileBytes(salord()), tableBefore);

    reindexSalord();
    const std::string cleared =
        "S_SALORD.KVX was checked again and is sound: orders are written into it again";
    for (int i = 0; i < 200 && count(lines(1), cleared) == 0; ++i) tick(ui::kVerifierTimerId);
    EXPECT_EQ(count(lines(1), cleared), 1u) << ::testing::PrintToString(lines());

    tick(ui::kScheduleTimerId);
    EXPECT_EQ(count(errorLines(), kDamageLine), 3u);
    expectImported();
}

TEST_F(VerifierTest, CycleLooksAgainAtATableThatChangedSinceItsDamageWasSeen) {
    startRefused();
    reindexSalord();
    tick(ui::kScheduleTimerId);  // no verifier slice in between
    EXPECT_EQ(count(errorLines(), kDamageLine), 2u);
    expectImported();
}

TEST_F(VerifierTest, VerifierTimerRunsWithTheScheduleAndNeverDuringACycle) {
    openWindow();
    clickStart(folder);
    EXPECT_EQ(gui.timers.count(ui::kVerifierTimerId), 1u);
    EXPECT_EQ(gui.timers.at(ui::kVerifierTimerId), import::kVerifierSliceMs);
    const uint64_t passes = import::verifier().passes();
    window->importRunning = true;
    for (int i = 0; i < 50; ++i) tick(ui::kVerifierTimerId);
    EXPECT_EQ(import::verifier().passes(), passes);
    window->importRunning = false;
    for (int i = 0; i < 200 && import::verifier().passes() == passes; ++i)
        tick(ui::kVerifierTimerId);
    EXPECT_EQ(import::verifier().passes(), passes + 1);
    window->buttonClicked(ui::ctl::BUTTONSTOP);
    EXPECT_EQ(gui.timers.count(ui::kVerifierTimerId), 0u);
}

}  // namespace
}  // namespace zv::testing
