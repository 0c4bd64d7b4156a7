/*
 * Checks the start window against FakeGui: what construction alone sets up, how the information
 * list is capped and kept from nesting, and how error lines reach the log and the tray. It also
 * covers hiding and showing through the tray, the close and exit questions, which controls are
 * usable when started or stopped, and the dialog template's layout. Each test gets a fresh
 * fixture, drives the window by calling its handlers directly, then reads what the fake recorded.
 */
#include <gtest/gtest.h>

#include <regex>

#include "fake_gui.h"
#include "program_folder.h"
#include "runtime/product.h"
#include "ui/win_starting.h"

namespace zv::ui {
namespace {

using testing::FakeGui;

// Members are built in declaration order, so the program folder points the settings at a temporary
// folder, and the fake and context exist before the window takes references to them; they are
// destroyed in reverse, the window first.
class WinStartingTest : public ::testing::Test {
  protected:
    // The logger callback collects every line the window hands to its log, in order, into logged.
    WinStartingTest()
        : window(gui, context, [this](const std::string& t) { logged.push_back(t); }) {}

    testing::ProgramFolder programFolder;
    FakeGui gui;
    http::GLOBALVARIABLE context;
    std::vector<std::string> logged;
    WINSTARTING window;
};

// No handler is called here: every check reads the state the window's constructor left.
TEST_F(WinStartingTest, PostInitPreparesHiddenWindowTrayAndControls) {
    const std::string caption = "RE-ZA Zovuvu, Build: 5";
    ASSERT_EQ(gui.dialog, &winStartingTemplate());
    EXPECT_EQ(gui.dialog->controls.size(), 14u);
    EXPECT_FALSE(gui.visible);
    EXPECT_EQ(context.OWINSTARTING, &window);
    EXPECT_EQ(gui.text(ctl::INFOTEXT), caption);
    EXPECT_EQ(gui.title, caption);
    EXPECT_EQ(gui.windowIcon, "APP_ICON");
    // Compared as a whole set, so no other system command may be disabled.
    EXPECT_EQ(gui.disabledCommands, (std::set<uint32_t>{kScSize, kScMaximize}));
    ASSERT_EQ(gui.accelerators.size(), 1u);
    EXPECT_TRUE(gui.accelerators[0].control);
    EXPECT_EQ(gui.accelerators[0].key, 'V');
    EXPECT_EQ(gui.accelerators[0].command, 10029u);
    EXPECT_TRUE(gui.quitOnClose);

    EXPECT_EQ(gui.images, &context.OGLOBALIMAGELIST);
    ASSERT_EQ(gui.columns.size(), 2u);
    EXPECT_EQ(gui.columns[0].caption, "Time");
    EXPECT_EQ(gui.columns[0].widthChars, 15);
    EXPECT_EQ(gui.columns[1].name, "INFO");
    EXPECT_EQ(gui.columns[1].caption, "Info");
    EXPECT_EQ(gui.columns[1].widthChars, 150);

    ASSERT_EQ(gui.trayIcons.count(kTrayIconId), 1u);
    EXPECT_EQ(gui.trayIcons[kTrayIconId], std::make_pair(std::string("APP_ICON"), caption));
    ASSERT_EQ(gui.balloons.size(), 1u);
    EXPECT_EQ(gui.balloons[0].title, caption);
    EXPECT_EQ(gui.balloons[0].text, rt::makerNotice());
    EXPECT_EQ(gui.balloons[0].icon, MessageIcon::Information);

    EXPECT_TRUE(gui.enabled(ctl::BUTTONSTART));
    EXPECT_FALSE(gui.enabled(ctl::BUTTONSTOP));
    EXPECT_TRUE(gui.enabled(ctl::BUTTONTUTUP));
    EXPECT_FALSE(window.infoLineBusy || window.importRunning || window.scheduleActive);
}

TEST_F(WinStartingTest, InformationListKeeps201RowsDroppingTheOldest) {
    for (int i = 1; i <= 205; ++i) window.ADDINFO(1 + i % 2, "line " + std::to_string(i), false);
    ASSERT_EQ(gui.rows.size(), 201u);
    EXPECT_EQ(gui.rows.front().cells[1], "line 5");
    EXPECT_EQ(gui.rows.back().cells[1], "line 205");
    EXPECT_EQ(gui.rows.back().image, 2);
    // Two digits, two digits, a four-digit year, then the time to the second.
    const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(gui.rows.back().cells[0], stamp)) << gui.rows.back().cells[0];

    // The 202nd line is the first that removes one.
    gui.rows.clear();
    for (int i = 1; i <= 201; ++i) window.ADDINFO(1, std::to_string(i), false);
    EXPECT_EQ(gui.rows.front().cells[1], "1");
    window.ADDINFO(1, "202", false);
    EXPECT_EQ(gui.rows.size(), 201u);
    EXPECT_EQ(gui.rows.front().cells[1], "2");
}

TEST_F(WinStartingTest, LineWhileAnotherIsBeingAddedIsDropped) {
    // Waiting events run first, even when the line is then dropped.
    bool ran = false;
    gui.waitingEvents.push_back([&] { ran = true; });
    // infoLineBusy set by hand makes the window act as if a line were already being added.
    window.infoLineBusy = true;
    // ADDINFO is expected to return true even though it drops the line, and an error line dropped
    // this way is not logged either.
    EXPECT_TRUE(window.ADDINFO(3, "dropped", true));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(gui.rows.empty());
    EXPECT_TRUE(logged.empty());
    window.infoLineBusy = false;

    // A nested call from inside the library while a line is added adds nothing.
    gui.duringAppend = [&] { window.ADDINFO(1, "nested", false); };
    window.ADDINFO(1, "outer", false);
    ASSERT_EQ(gui.rows.size(), 1u);
    EXPECT_EQ(gui.rows[0].cells[1], "outer");
    // The busy flag must be cleared once the outer line is in, or every later line would be
    // dropped as above.
    EXPECT_FALSE(window.infoLineBusy);

    // A line added by a waiting event is not nested: it comes before the caller's line.
    gui.waitingEvents.push_back([&] { window.ADDINFO(1, "waiting", false); });
    window.ADDINFO(1, "caller", false);
    // Rows are outer, waiting, caller: the waiting event runs in the pump at the start of ADDINFO,
    // before the caller's line is added, and is not treated as nested.
    ASSERT_EQ(gui.rows.size(), 3u);
    EXPECT_EQ(gui.rows[1].cells[1], "waiting");
    EXPECT_EQ(gui.rows[2].cells[1], "caller");
}

TEST_F(WinStartingTest, ErrorLinesGoToTheLogAndSwitchTheTrayIcon) {
    const std::string caption = rt::productCaption();
    struct Step {
        uint16_t image;
        bool toTray;
        const char* trayIcon;  // icon after the line
        MessageIcon balloon;   // None: no balloon
    } steps[] = {
        {3, true, "STATE_ICON2", MessageIcon::Error},
        {1, false, "STATE_ICON2", MessageIcon::None},
        {2, true, "APP_ICON", MessageIcon::Information},
        {3, false, "APP_ICON", MessageIcon::None},
        {1, true, "APP_ICON", MessageIcon::Information},
    };
    // Trace: the error line sent to the tray switches to STATE_ICON2, and the info line kept off
    // the tray leaves it. The image 2 tray line switches back to APP_ICON, an error line kept off
    // the tray changes nothing, and image 1 to the tray stays on APP_ICON. Only image 3 lines are
    // logged, tray or not.
    size_t errors = 0;
    for (const Step& s : steps) {
        const std::string text = "step image " + std::to_string(s.image);
        gui.balloons.clear();
        window.ADDINFO(s.image, text, s.toTray);
        EXPECT_EQ(gui.rows.back().image, s.image);
        EXPECT_EQ(gui.trayIcons[kTrayIconId].first, s.trayIcon) << text;
        EXPECT_EQ(gui.trayIcons[kTrayIconId].second, caption);
        if (s.image == 3) ++errors;
        ASSERT_EQ(logged.size(), errors);
        if (s.image == 3) {
            EXPECT_EQ(logged.back(), text);
        }
        if (s.balloon == MessageIcon::None) {
            EXPECT_TRUE(gui.balloons.empty());
        } else {
            ASSERT_EQ(gui.balloons.size(), 1u);
            EXPECT_EQ(gui.balloons[0].title, caption);
            EXPECT_EQ(gui.balloons[0].text, text);
            EXPECT_EQ(gui.balloons[0].timeoutMs, 30000u);
            EXPECT_EQ(gui.balloons[0].icon, s.balloon);
        }
    }
}

TEST_F(WinStartingTest, MinimiseAndMaximiseHideTheWindowAndTheTrayBringsItBack) {
    // Both commands must be claimed (DISPATCH returns true) and hide the window while the tray
    // icon stays.
    for (uint32_t command : {kScMinimize, kScMaximize}) {
        window.TRAYICONCLICKED(kTrayIconId, false, false);
        EXPECT_TRUE(gui.visible && gui.centred && gui.foreground);
        EXPECT_TRUE(window.DISPATCH({Event::Kind::SysCommand, command}));
        EXPECT_FALSE(gui.visible);
        EXPECT_EQ(gui.trayIcons.count(kTrayIconId), 1u);
    }
    // Any button, single or double click.
    window.TRAYICONCLICKED(kTrayIconId, true, true);
    EXPECT_TRUE(gui.visible && gui.centred && gui.foreground);
    window.buttonClicked(ctl::BUTTONHIDE);
    EXPECT_FALSE(gui.visible);

    // Everything else goes on to the library's default handling.
    EXPECT_FALSE(window.DISPATCH({Event::Kind::SysCommand, kScClose}));
    EXPECT_FALSE(window.DISPATCH({Event::Kind::SysCommand, kScSize}));
    EXPECT_FALSE(window.DISPATCH({Event::Kind::Timer, kScheduleTimerId}));
    EXPECT_FALSE(window.DISPATCH({Event::Kind::Timer, 7}));
}

TEST_F(WinStartingTest, QueryCloseRefusesWhileBusyAndAsksOtherwise) {
    // consent is what QUERYCLOSE must return; asked is whether a Yes/No box, with a beep, must be
    // shown.
    struct Case {
        bool running, scheduled;
        CloseReason reason;
        Answer answer;
        bool consent, asked;
    } cases[] = {
        {true, false, CloseReason::User, Answer::Yes, false, false},
        {false, true, CloseReason::User, Answer::Yes, false, false},
        {false, true, CloseReason::EndSession, Answer::Yes, false, false},
        {true, true, CloseReason::EndSession, Answer::Yes, false, false},
        {false, false, CloseReason::EndSession, Answer::No, true, false},
        {false, false, CloseReason::User, Answer::No, false, true},
        {false, false, CloseReason::User, Answer::Yes, true, true},
    };
    // Read from the table: an import or schedule in progress refuses without asking, whatever the
    // reason; an idle end of session consents without asking, so its No answer is never read; an
    // idle user close asks and consents only on Yes.
    for (const Case& c : cases) {
        // Re-added each case so that its removal shows whether this case consented.
        gui.trayAdd(kTrayIconId, "APP_ICON", "tip");
        gui.messageBoxes.clear();
        gui.beeps = 0;
        gui.answers = {c.answer};
        window.importRunning = c.running;
        window.scheduleActive = c.scheduled;
        EXPECT_EQ(window.QUERYCLOSE(c.reason), c.consent);
        EXPECT_EQ(gui.trayIcons.count(kTrayIconId), c.consent ? 0u : 1u);
        ASSERT_EQ(gui.messageBoxes.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(gui.beeps, c.asked ? 1 : 0);
        if (!c.asked) continue;
        const FakeGui::Box& box = gui.messageBoxes[0];
        EXPECT_EQ(box.text, "Exit RE-ZA Zovuvu ?");
        EXPECT_EQ(box.title, "VU-Voda Export");
        EXPECT_EQ(box.buttons, Buttons::YesNo);
        EXPECT_EQ(box.icon, MessageIcon::Question);
        EXPECT_EQ(box.defaultButton, 2);
        EXPECT_EQ(box.owner, Owner::MainWindow);
    }
}

TEST_F(WinStartingTest, ExitClosesOnlyAfterYes) {
    // With the schedule on, Exit neither asks nor closes, even with a Yes waiting.
    window.scheduleActive = true;
    gui.answers = {Answer::Yes};
    window.buttonClicked(ctl::BUTTONTUTUP);
    EXPECT_FALSE(gui.closed);
    EXPECT_TRUE(gui.messageBoxes.empty());

    window.scheduleActive = false;
    gui.answers = {Answer::No};
    window.BUTTONTUTUP();
    EXPECT_FALSE(gui.closed);
    // A No leaves the tray icon in place; only a Yes removes it and closes.
    EXPECT_EQ(gui.trayIcons.count(kTrayIconId), 1u);

    gui.answers = {Answer::Yes};
    window.BUTTONTUTUP();
    EXPECT_TRUE(gui.closed);
    EXPECT_EQ(gui.trayIcons.count(kTrayIconId), 0u);
}

TEST_F(WinStartingTest, StartedAndStoppedStatesSetTheControls) {
    struct Expect {
        ControlId id;
        bool editable;  // enabled for buttons, not read-only for edits
    };
    const Expect started[] = {{ctl::LOKASISTDB, false},   {ctl::BROWSELOKASISTDB, false},
                              {ctl::IMPORTSETIAP, false}, {ctl::BUTTONSTART, false},
                              {ctl::BUTTONSTOP, true},    {ctl::BUTTONTUTUP, false},
                              {ctl::BUTTONHIDE, true}};
    auto usable = [&](ControlId id) {
        bool edit = id == ctl::LOKASISTDB || id == ctl::IMPORTSETIAP;
        return edit ? !gui.readOnly(id) : gui.enabled(id);
    };
    // Started: only Stop and Hide stay usable. Stopped: everything but Stop, so Hide is usable in
    // both states.
    window.STATESTART();
    for (const Expect& e : started) EXPECT_EQ(usable(e.id), e.editable) << e.id;
    window.STATESTOP();
    for (const Expect& e : started) EXPECT_EQ(usable(e.id), e.id != ctl::BUTTONSTOP) << e.id;
}

TEST_F(WinStartingTest, ErrorBoxOfTheContextIsOwnedByTheWindow) {
    // The box is raised through the context's pointer rather than the window itself, and must
    // still be owned by the main window.
    context.OWINSTARTING->errorBox("No table");
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].owner, Owner::MainWindow);
    EXPECT_EQ(gui.errorBoxes[0].text, "No table");
}

TEST(DialogTemplate, WinStartingHasItsFourteenControls) {
    const DialogTemplate& t = winStartingTemplate();
    EXPECT_EQ(t.name, "WinStarting");
    EXPECT_EQ(t.width, 372);
    EXPECT_EQ(t.height, 269);
    ASSERT_EQ(t.controls.size(), 14u);
    for (size_t i = 0; i < t.controls.size(); ++i) EXPECT_EQ(t.controls[i].id, 100 + i);
    const ControlTemplate* list = t.find(ctl::LVINFO);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name, "LVINFO");
    EXPECT_EQ(list->kind, ControlKind::ListView);
    EXPECT_TRUE(list->styles & kNoColumnHeader);
    const ControlTemplate* info = t.find(ctl::INFOTEXT);
    ASSERT_TRUE(info && info->font);
    EXPECT_EQ(info->font->family, "Tahoma");
    EXPECT_TRUE(info->font->bold);
    EXPECT_EQ(t.find(ctl::IMPORTSETIAP)->picture, "999");
    EXPECT_EQ(t.find(ctl::BUTTONTUTUP)->text, "E&xit");
}

}  // namespace
}  // namespace zv::ui
