#pragma once
// Harness of the import-layer tests: a demo accounting database in a fresh folder, an
// application context whose main window records its lines and counts its event pumps, captured
// error boxes, and child processes that work on the same tables with their own work areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo_database.h"
#include "http/global_variable.h"
#include "http/window_link.h"
#include "runtime/settings.h"

namespace zv::import::test {

struct InfoLine {
    uint16_t image = 0;
    std::string text;
    bool toTray = false;
};

// The main window as the layers below the GUI see it: records lines and boxes, counts pumps.
// `onPump` runs at every pump (the number of the pump, from 1).
class RecordingWindow : public http::WindowLink {
  public:
    bool ADDINFO(uint16_t image, const std::string& text, bool toTray) override;
    void errorBox(const std::string& text) override;
    void processWaitingEvents() override;

    std::vector<InfoLine> lines;
    std::vector<std::string> ownedBoxes;
    int pumps = 0;
    std::function<void(int)> onPump;
};

// A fresh temporary folder with the demo database in <folder>/ST_DB; the context, window, boxes
// and a short lock-retry wait (1 ms: one pump per wait) are set up for each test and every work
// area is closed afterwards.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // (Re)makes the demo database; returns the ST_DB folder with a trailing "/".
    std::string makeDatabase(const tools::DemoOptions& options = {});
    std::string table(const std::string& fileName) const { return db_ + fileName; }
    // Opens the four tables of an import cycle from the database.
    void openCycleTables();

    std::filesystem::path root_;
    std::string db_;
    http::GLOBALVARIABLE context_;
    RecordingWindow window_;
    std::vector<std::string> boxes_;
    rt::Settings savedSettings_;
};

// Two pipes between the test and one child process: single-byte messages both ways.
class Channel {
  public:
    Channel();
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    void send(char message);  // to the other side
    char receive();           // blocks; '\0' when the other side has gone
    void becomeChild();       // after fork: keep the child's ends
    void becomeParent();      // after fork: keep the parent's ends
    void close();             // the other side then receives '\0'

  private:
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    int in_ = -1;
    int out_ = -1;
};

// A forked child running `body` (its exit code). The child must not touch the parent's work
// areas: it opens its own (a fresh engine::Workspace, or workspace() when the parent had none
// open) and ends with _exit, so no destructor of the parent's objects runs in it.
class ChildProcess {
  public:
    explicit ChildProcess(std::function<int(Channel&)> body);
    ~ChildProcess();  // waits for the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    Channel& channel() { return channel_; }
    int wait();  // exit code; -1 when it did not exit normally

  private:
    Channel channel_;
    int pid_ = -1;
    int status_ = -1;
};

}  // namespace zv::import::test

namespace zv::import::test {
// The checker's failing lines for every table of `folder` (empty when every index holds).
std::vector<std::string> indexProblems(const std::string& folder);
}  // namespace zv::import::test
