#include <gtest/gtest.h>

#include "app/app.h"
#include "app/error_handler.h"
#include "app/instance_lock.h"
#include "fake_gui.h"
#include "platform/file_system.h"
#include "runtime/convert.h"
#include "runtime/product.h"
#include "spawned_process.h"
#include "temp_folder.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

namespace zv::app {
namespace {

using zv::testing::readFile;
using zv::testing::TempFolder;

// A copy of the lock helper started in its own folder, with pipes to its stdin and stdout.
class Holder {
  public:
    explicit Holder(const std::string& exe)
        : process_(exe, {}, {.pipeInput = true, .pipeOutput = true}) {}

    // The next line the helper wrote, with its line feed; "" once it closed stdout.
    std::string readLine() {
        std::string line = process_.readLine();
        return line.empty() ? line : line + "\n";
    }
    void write(const std::string& text) {
        for (char c : text) process_.send(c);
    }
    void closeInput() { process_.closeInput(); }
    // Exit status, or -1 when it did not exit normally.
    int wait() { return process_.started() ? process_.wait() : -1; }

  private:
    testsupport::SpawnedProcess process_;
};

TEST(InstanceLock, SecondCopyFromTheSameFolderEndsAtOnceAndSilently) {
    TempFolder dir;
    const auto exe =
        dir / ("lock_holder" + std::filesystem::path(ZV_LOCK_HOLDER).extension().string());
    std::filesystem::copy_file(ZV_LOCK_HOLDER, exe);
    const auto lockFile = dir / kInstanceLockName;

    Holder first(exe.string());
    ASSERT_EQ(first.readLine(), "held\n");
#ifndef _WIN32
    // (On Windows nobody else may open the file while it is held, not even to read it.)
    EXPECT_EQ(readFile(lockFile), rt::makerNotice());
#endif

    {
        Holder second(exe.string());
        EXPECT_EQ(second.readLine(), "");  // nothing said
        EXPECT_EQ(second.wait(), 3);
    }
    EXPECT_FALSE(InstanceLock(dir.folder()).held());

    // Released while its holder still runs: only the release can have freed it.
    first.write("release\n");
    ASSERT_EQ(first.readLine(), "released\n");
    ASSERT_TRUE(std::filesystem::exists(lockFile));  // the file stays
    EXPECT_EQ(readFile(lockFile), rt::makerNotice());
    {
        Holder third(exe.string());
        EXPECT_EQ(third.readLine(), "held\n");
    }
    first.closeInput();
    EXPECT_EQ(first.wait(), 0);
}

TEST(InstanceLock, ReleaseFreesTheLockAndKeepsTheFile) {
    TempFolder dir;
    InstanceLock lock(dir.folder());
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(InstanceLock(dir.folder()).held());
    lock.release();
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(std::filesystem::exists(dir / kInstanceLockName));
    EXPECT_TRUE(InstanceLock(dir.folder()).held());
}

TEST(RegionalCheck, GroupingSettingsStopTheStartWithTheMessage) {
    ui::testing::FakeGui gui;
    rt::Settings grouping = rt::Settings::startup();
    grouping.grouping = true;
    EXPECT_FALSE(App::regionalCheck(grouping, gui));
    ASSERT_EQ(gui.errorBoxes.size(), 1u);
    EXPECT_EQ(gui.errorBoxes[0].owner, ui::Owner::None);
    EXPECT_EQ(gui.errorBoxes[0].text,
              "Your Ms. Windows Regional+Language setting was not acceptable by our application "
              "!\r\nCountry Set 'English (United Stated)' is not allowed to be customized "
              "modified, except other country set !");

    gui.errorBoxes.clear();
    EXPECT_TRUE(App::regionalCheck(rt::Settings::startup(), gui));
    EXPECT_TRUE(gui.errorBoxes.empty());
}

// Start-up with the scripted GUI, in a program folder of its own.
TEST(AppStart, RunsWithTheLockHeldAndReleasesItAfterTheLoop) {
    TempFolder dir;
    const std::string folder = dir.folder();
    const auto lockFile = dir / kInstanceLockName;
    rt::settings() = rt::Settings::fixedDefaults();
    // Left by older builds of this test, which kept their files beside the test program.
    std::filesystem::remove(platform::programFolder() + ui::kSettingsFile);
    std::filesystem::remove(platform::programFolder() + kInstanceLockName);

    // Hidden in the tray once a location is stored; shown centred without a tray to reach it
    // from, and at a first start, when the user could not know where to look.
    const struct {
        bool tray, stored, shown;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        std::filesystem::remove(dir / ui::kSettingsFile);
        if (c.stored) {
            ui::setSettingsFolder(folder);
            ASSERT_EQ(ui::saveSettings("/no/such/ST_DB/", 5), ui::SaveResult::Saved);
            ui::setSettingsFolder("");
        }
        ui::testing::FakeGui gui;
        gui.hasTray = c.tray;
        bool checked = false;
        gui.duringEventLoop = [&] {
            checked = true;
            EXPECT_FALSE(InstanceLock(folder).held());
            EXPECT_TRUE(errorHandlerInstalled());
            auto* context = http::GLOBALVARIABLE::instance();
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(static_cast<http::WindowLink*>(dynamic_cast<ui::WINSTARTING*>(gui.handler)),
                      context->OWINSTARTING);
            EXPECT_EQ(gui.visible, c.shown) << c.tray << c.stored;
            EXPECT_EQ(gui.centred, c.shown);
            EXPECT_EQ(gui.trayIcons.size(), c.tray ? 1u : 0u);
            EXPECT_EQ(gui.logFolder, folder);
            EXPECT_EQ(rt::dateToText(rt::Date::fromYmd(2026, 12, 7)), "07/12/2026");
        };
        App::Start(gui, folder);
        EXPECT_TRUE(checked);
        EXPECT_EQ(gui.eventLoops, 1);
        EXPECT_TRUE(gui.errorBoxes.empty());
        EXPECT_EQ(http::GLOBALVARIABLE::instance(), nullptr);
        EXPECT_FALSE(errorHandlerInstalled());
        EXPECT_TRUE(std::filesystem::exists(lockFile));
        // Released by start-up itself: this process still runs, so only the release frees it.
        EXPECT_TRUE(InstanceLock(folder).held());
        // The settings table is the program folder's, and nothing lands beside the test program.
        EXPECT_TRUE(std::filesystem::exists(dir / ui::kSettingsFile));
        EXPECT_EQ(ui::settingsFolder(), platform::programFolder());
    }
    EXPECT_FALSE(std::filesystem::exists(platform::programFolder() + ui::kSettingsFile));
    EXPECT_FALSE(std::filesystem::exists(platform::programFolder() + kInstanceLockName));

    // A second copy: the lock is held elsewhere, so start-up ends before any window.
    InstanceLock other(folder);
    ASSERT_TRUE(other.held());
    ui::testing::FakeGui gui;
    App::Start(gui, folder);
    EXPECT_EQ(gui.handler, nullptr);
    EXPECT_EQ(gui.eventLoops, 0);
    EXPECT_TRUE(gui.errorBoxes.empty() && gui.messageBoxes.empty());
}

}  // namespace
}  // namespace zv::app
