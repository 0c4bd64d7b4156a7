#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "app/error_handler.h"
#include "app/instance_lock.h"
#include "fake_gui.h"
#include "platform/file_system.h"
#include "runtime/convert.h"
#include "runtime/product.h"
#include "temp_folder.h"
#include "ui/settings_table.h"
#include "ui/win_starting.h"

extern char** environ;

namespace zv::app {
namespace {

using zv::testing::readFile;
using zv::testing::TempFolder;

// A copy of the lock helper started in its own folder, with pipes to its stdin and stdout.
class Holder {
  public:
    explicit Holder(const std::string& exe) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        if (::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Holder() {
        closeInput();
        if (stdout_ >= 0) ::close(stdout_);
        if (pid_ > 0) wait();
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Everything the helper wrote until it closed stdout or wrote a line.
    std::string readLine() {
        std::string s;
        char c;
        while (::read(stdout_, &c, 1) == 1) {
            s += c;
            if (c == '\n') break;
        }
        return s;
    }
    void write(const std::string& text) {
        [[maybe_unused]] ssize_t n = ::write(stdin_, text.data(), text.size());
    }
    void closeInput() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    // Exit status, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
};

TEST(InstanceLock, SecondCopyFromTheSameFolderEndsAtOnceAndSilently) {
    TempFolder dir;
    const auto exe = dir / "lock_holder";
    std::filesystem::copy_file(ZV_LOCK_HOLDER, exe);
    const auto lockFile = dir / kInstanceLockName;

    Holder first(exe.string());
    ASSERT_EQ(first.readLine(), "held\n");
    EXPECT_EQ(readFile(lockFile), rt::makerNotice());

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
