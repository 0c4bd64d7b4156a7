#pragma once
// Harness of the import-layer tests: a demo accounting database in a fresh folder, an
// application context whose main window records its lines and counts its event pumps, captured
// error boxes, and child processes that work on the same tables with their own work areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_database.h"
#include "http/global_variable.h"
#include "http/window_link.h"
#include "runtime/settings.h"
#include "spawned_process.h"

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

// The byte channel between the test and one child process: single-byte messages both ways.
// Default-constructed, in the child, its other end is the test.
class Channel {
  public:
    Channel() = default;
    explicit Channel(testsupport::SpawnedProcess* process) : process_(process) {}
    void send(char message);  // to the other side
    char receive();           // blocks; '\0' when the other side has gone
    void close();             // the other side then receives '\0'

  private:
    testsupport::SpawnedProcess* process_ = nullptr;
};

// This test program again, running the child entry `entry` with `args` (its exit code; 100 when
// it threw). The child shares no work area with the test: it opens its own.
class ChildProcess {
  public:
    ChildProcess(const std::string& entry, std::vector<std::string> args);
    ~ChildProcess();  // waits for the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    Channel& channel() { return channel_; }
    int wait();  // exit code; -1 when it did not exit normally

  private:
    std::unique_ptr<testsupport::SpawnedProcess> process_;
    Channel channel_;
};

// In a child entry: the import context the harness gives each test (window, boxes, the short
// lock-retry wait), with the numbering rule the test passes on.
class ChildContext {
  public:
    ChildContext(uint16_t noSecara = 3, bool perDivision = false);
    ~ChildContext();
    ChildContext(const ChildContext&) = delete;
    ChildContext& operator=(const ChildContext&) = delete;

  private:
    http::GLOBALVARIABLE context_;
    RecordingWindow window_;
};

}  // namespace zv::import::test

namespace zv::import::test {
// The checker's failing lines for every table of `folder` (empty when every index holds).
std::vector<std::string> indexProblems(const std::string& folder);
}  // namespace zv::import::test
