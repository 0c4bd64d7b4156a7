// Start, Stop, the schedule timer and the database checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "importer_fixture.h"

namespace zv::testing {
namespace {

// One text for every refused interval: below the range, above it and empty alike.
constexpr const char* kIntervalMessage =
    "Invalid Import Every ??? minutes, valid value is '5 minutes - 800 minutes' !";

class ScheduleTest : public ImporterFixture {
  protected:
    // Each cycle asks this endpoint once, so the count is the number of cycles that ran.
    size_t orderRequests() { return server->requestCount("/kvphp/getsalord.php"); }
    // Checks every mark of the started state together: the flag, the armed schedule timer, the
    // Start, Stop and Exit buttons, and the two read-only fields.
    void expectStarted(bool started) {
        EXPECT_EQ(window->scheduleActive, started);
        EXPECT_EQ(gui.timers.count(ui::kScheduleTimerId), started ? 1u : 0u);
        EXPECT_EQ(gui.enabled(ui::ctl::BUTTONSTART), !started);
        EXPECT_EQ(gui.enabled(ui::ctl::BUTTONSTOP), started);
        EXPECT_EQ(gui.enabled(ui::ctl::BUTTONTUTUP), !started);
        EXPECT_EQ(gui.readOnly(ui::ctl::LOKASISTDB), started);
        EXPECT_EQ(gui.readOnly(ui::ctl::IMPORTSETIAP), started);
    }
};

// periodMs is the interval in minutes times 60000: 5 gives 300000, and 800 gives 48000000.
struct IntervalCase {
    const char* name;
    const char* interval;
    uint32_t periodMs;  // 0: refused
};

class IntervalTest : public ScheduleTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, AcceptedFrom5To800) {
    makeDatabase();
    openWindow();
    clickStart(folder, GetParam().interval);
    if (GetParam().periodMs == 0) {
        ASSERT_EQ(gui.errorBoxes.size(), 1u);
        EXPECT_EQ(gui.errorBoxes[0].text, kIntervalMessage);
        // A refused interval puts the focus back on its field.
        EXPECT_EQ(gui.focus, ui::ctl::IMPORTSETIAP);
        expectStarted(false);
        EXPECT_EQ(orderRequests(), 0u);
    } else {
        EXPECT_TRUE(gui.errorBoxes.empty());
        EXPECT_EQ(gui.timers.at(ui::kScheduleTimerId), GetParam().periodMs);
        expectStarted(true);
        EXPECT_EQ(orderRequests(), 1u);  // the first cycle runs at once
    }
}

// Both ends of 5 to 800 and one step past each, plus an empty field.
INSTANTIATE_TEST_SUITE_P(Cases, IntervalTest,
                         ::testing::Values(IntervalCase{"Four", "4", 0},
                                           IntervalCase{"Five", "5", 300000},
                                           IntervalCase{"EightHundred", "800", 48000000},
                                           IntervalCase{"EightHundredOne", "801", 0},
                                           IntervalCase{"Empty", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    tools::DemoOptions options;
    const char* message;  // nullptr: accepted
};

class DatabaseCheckTest : public ScheduleTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(DatabaseCheckTest, RefusalsShowTheirBoxAndArmNoTimer) {
    // keepWebLocation is false for the two version cases, whose kvSo is "server", and true for the
    // blank case.
    makeDatabase(GetParam().options, /*keepWebLocation=*/GetParam().options.kvSo != "server");
    openWindow();
    clickStart(folder);
    if (GetParam().message) {
        ASSERT_EQ(gui.errorBoxes.size(), 1u);
        EXPECT_EQ(gui.errorBoxes[0].text, GetParam().message);
        EXPECT_EQ(gui.errorBoxes[0].owner, ui::Owner::MainWindow);
        expectStarted(false);
        // A refused check must also let go of the shared marker.
        EXPECT_EQ(window->sharedMarker(), nullptr);
    } else {
        EXPECT_TRUE(gui.errorBoxes.empty());
        expectStarted(true);
        // An accepted start fills DWVERSI, DWDATAID, WOWNERID and WNOSECARA in the context.
        EXPECT_EQ(context.DWVERSI, static_cast<uint32_t>(GetParam().options.versi));
        EXPECT_EQ(context.DWDATAID, 7u);
        EXPECT_EQ(context.WOWNERID, 3u);
        EXPECT_EQ(context.WNOSECARA, 3u);
    }
}

// Version 853 is refused and 854 accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseCheckTest,
    ::testing::Values(
        CheckCase{"Version853",
                  {.kvSo = "server", .versi = 853},
                  "Unsupported Version of Database (You must using the newest version of "
                  "VU-Vodatansi to update Database) !"},
        CheckCase{"Version854", {.kvSo = "server", .versi = 854}, nullptr},
        CheckCase{"BlankWebLocation", {.kvSo = "    "}, "Empty Web Location !"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleTest, TickRunsACycleAndATickDuringACycleStartsNone) {
    makeDatabase();
    openWindow();
    clickStart(folder);
    ASSERT_EQ(orderRequests(), 1u);
    bool runningDuringTick = false;
    // This event runs in a pump inside the cycle the next tick starts, so it sees importRunning
    // and sends a second tick that must start no cycle: requests go from 1 to 2, not 3.
    gui.waitingEvents.push_back([&] {
        runningDuringTick = window->importRunning;
        window->DISPATCH({ui::Event::Kind::Timer, ui::kScheduleTimerId});
    });
    window->DISPATCH({ui::Event::Kind::Timer, ui::kScheduleTimerId});
    EXPECT_TRUE(runningDuringTick);
    EXPECT_EQ(orderRequests(), 2u);
    EXPECT_FALSE(window->importRunning);
    // Once the cycle is over, a tick runs a cycle again.
    window->DISPATCH({ui::Event::Kind::Timer, ui::kScheduleTimerId});
    EXPECT_EQ(orderRequests(), 3u);
}

TEST_F(ScheduleTest, StopDuringACycleKeepsTheStartedControlsUntilTheNextStop) {
    makeDatabase();
    openWindow();
    clickStart(folder);
    // Stop is pressed from a pump inside the cycle.
    gui.waitingEvents.push_back([&] { window->buttonClicked(ui::ctl::BUTTONSTOP); });
    window->DISPATCH({ui::Event::Kind::Timer, ui::kScheduleTimerId});
    // The schedule and its timer are off at once, but Start and Exit stay disabled while the cycle
    // finishes; a second Stop afterwards restores the stopped state.
    EXPECT_FALSE(window->scheduleActive);
    EXPECT_EQ(gui.timers.count(ui::kScheduleTimerId), 0u);
    EXPECT_FALSE(gui.enabled(ui::ctl::BUTTONSTART));
    EXPECT_FALSE(gui.enabled(ui::ctl::BUTTONTUTUP));
    window->buttonClicked(ui::ctl::BUTTONSTOP);
    expectStarted(false);
}

// Stop pressed while a cycle writes its orders is answered at once with a line, and the cycle
// still takes and acknowledges every order.
TEST_F(ScheduleTest, StopDuringACycleIsAnsweredAtOnceAndTheCycleCompletes) {
    makeDatabase();
    openWindow();
    clickStart(folder);
    std::vector<demo::OrderRef> orders;
    // 400 orders with ids 60001 to 60400.
    for (uint32_t id = 60001; id <= 60400; ++id) orders.push_back(orderFromJson(orderJson(id, 1)));
    server->queueOrders(orders);
    bool pressed = false;
    // The header count before the cycle, so fewer than headersBefore + 400 at the press proves
    // orders were still being written.
    const size_t headersBefore = readTable(stdb() + "S_SALORD.KVX").size();
    // Pressed from the "Get SO Records" line on: no line is added between the orders, so only
    // the order loop's own pump can deliver it while orders are still being written.
    gui.duringAppend = [&] {
        gui.waitingEvents.push_back([&] {
            pressed = true;
            EXPECT_TRUE(window->importRunning);
            EXPECT_LT(readTable(stdb() + "S_SALORD.KVX").size(), headersBefore + 400);
            window->buttonClicked(ui::ctl::BUTTONSTOP);
            EXPECT_EQ(lines().back(), ui::kStoppedDuringCycle);
        });
    };
    window->DISPATCH({ui::Event::Kind::Timer, ui::kScheduleTimerId});
    EXPECT_TRUE(pressed);
    // The cycle still reports all 400 orders as updated.
    EXPECT_EQ(lines().back(), "Update SO Records: 400");
    EXPECT_FALSE(window->scheduleActive);
    EXPECT_FALSE(gui.enabled(ui::ctl::BUTTONSTART));
}

// The window's busy state and the tray: busy while a cycle runs, "Importing ..." and then the
// progress in the tip, then the result and its time; an error state that a later cycle without
// an error line clears, although its lines do not go to the tray.
TEST_F(ScheduleTest, BusyStateProgressAndTrayFollowTheCycles) {
    makeDatabase();
    openWindow();
    // The first cycle's reply is a warning, which turns the tray to the error icon and becomes the
    // tip's last-import text.
    server->replyNextWith("Warning: the shop is closed");
    std::vector<std::string> tipsDuring;
    gui.duringAppend = [&] { tipsDuring.push_back(gui.trayIcons[ui::kTrayIconId].second); };
    clickStart(folder);
    const std::string caption = "RE-ZA Zovuvu, Build: 5";
    // Only one line is appended during the first cycle, and at that moment the tip already reads
    // Importing ... after the caption.
    EXPECT_EQ(tipsDuring, std::vector<std::string>{caption + "\nImporting ..."});
    // setBusy(true) then setBusy(false) for the one cycle so far.
    EXPECT_EQ(gui.busyChanges, (std::vector<bool>{true, false}));
    const auto [icon, tip] = gui.trayIcons[ui::kTrayIconId];
    EXPECT_EQ(icon, "STATE_ICON2");
    EXPECT_TRUE(std::regex_match(
        tip, std::regex(caption + "\nLast import \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d: "
                                  "Warning: the shop is closed")))
        << tip;

    std::vector<demo::OrderRef> orders;
    // 1200 orders, so the progress count reaches four figures.
    for (uint32_t id = 60001; id <= 61200; ++id) orders.push_back(orderFromJson(orderJson(id, 1)));
    server->queueOrders(orders);
    std::vector<std::string> tips;
    // Every pump in the order loop sees the tip as the progress left it.
    gui.onEveryPump = [&] { tips.push_back(gui.trayIcons[ui::kTrayIconId].second); };
    window->DISPATCH({ui::Event::Kind::Timer, ui::kScheduleTimerId});
    gui.onEveryPump = nullptr;
    // For 1200 orders exactly one status line is expected, at 1000.
    EXPECT_EQ(gui.statusLines, std::vector<std::string>{"Importing 1000 of 1200"});
    EXPECT_NE(std::find(tips.begin(), tips.end(), caption + "\nImporting 1 of 1200"), tips.end());
    // This cycle adds no error line, so the icon returns to APP_ICON.
    EXPECT_EQ(gui.trayIcons[ui::kTrayIconId].first, "APP_ICON");
    EXPECT_TRUE(gui.trayIcons[ui::kTrayIconId].second.ends_with(": Update SO Records: 1200"));
    EXPECT_EQ(gui.busyChanges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ScheduleTest, StopThenStartAgainResumes) {
    makeDatabase();
    openWindow();
    clickStart(folder);
    window->buttonClicked(ui::ctl::BUTTONSTOP);
    expectStarted(false);
    clickStart(folder);
    expectStarted(true);
    // Each Start runs a cycle at once, so two Starts give two requests.
    EXPECT_EQ(orderRequests(), 2u);
}

TEST_F(ScheduleTest, FailedStartKillsTheTimerAndLeavesTheControls) {
    makeDatabase();
    openWindow();
    clickStart(folder);
    // 3 is below the 5-minute minimum, so this Start is refused while the schedule runs.
    gui.setText(ui::ctl::IMPORTSETIAP, "3");
    window->BUTTONSTART();
    EXPECT_EQ(gui.timers.count(ui::kScheduleTimerId), 0u);
    // The timer is killed, yet the controls keep the started state.
    EXPECT_FALSE(gui.enabled(ui::ctl::BUTTONSTART));
    EXPECT_TRUE(gui.enabled(ui::ctl::BUTTONSTOP));
}

}  // namespace
}  // namespace zv::testing
