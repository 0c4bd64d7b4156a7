/*
 * Implements the harness declared in import_harness.h. RecordingWindow stores every info line and
 * owned box, and counts event pumps, calling onPump after each one. ImportTest::SetUp gives each
 * test its own temporary folder and demo database. It also saves the runtime settings, installs
 * the test's context as the global instance, sends error boxes into boxes_ and shortens the
 * lock-retry wait; TearDown undoes each of these. Channel and ChildProcess wrap a spawned copy of
 * the test program, and ChildContext repeats the per-test setup inside such a child. indexProblems
 * keeps only the failing lines of the index checker.
 */
#include "import_harness.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "import/error_box.h"
#include "import/functions.h"
#include "import/numbering.h"
#include "child_entry.h"

namespace zv::import::test {

// Always reports success after storing the line.
bool RecordingWindow::ADDINFO(uint16_t image, const std::string& text, bool toTray) {
    lines.push_back({image, text, toTray});
    return true;
}
void RecordingWindow::errorBox(const std::string& text) {
    ownedBoxes.push_back(text);
}
void RecordingWindow::processWaitingEvents() {
    ++pumps;
    // pumps is incremented first, so onPump sees 1 on the first pump.
    if (onPump) onPump(pumps);
}

void ImportTest::SetUp() {
    // The process id together with this per-process counter keeps folders apart between tests and
    // between test programs run at the same time.
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("zv_import_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears leftovers of an earlier run that used the same pid and counter.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // Restored in TearDown, so a test that changes a setting such as exclusive does not affect
    // later tests.
    savedSettings_ = rt::settings();
    context_.OWINSTARTING = &window_;
    context_.WNOSECARA = 3;
    context_.LNOPERDIVISI = false;
    http::GLOBALVARIABLE::setInstance(&context_);
    setErrorBoxHandler([this](const std::string& text) { boxes_.push_back(text); });
    // A 1 ms wait keeps lock retries short; TearDown sets it back to 500.
    setLockRetryWait(1);
    setDivisionIdWidth(3);
    makeDatabase();
}

void ImportTest::TearDown() {
    workspace().closeAll();
    setErrorBoxHandler({});
    setLockRetryWait(500);
    rt::settings() = savedSettings_;
    http::GLOBALVARIABLE::setInstance(nullptr);
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string ImportTest::makeDatabase(const tools::DemoOptions& options) {
    // Every area is closed first because the database files are replaced.
    workspace().closeAll();
    // The trailing "/" lets table() and the tests add file names directly.
    db_ = tools::makeDemoDatabase(root_.string(), options) + "/";
    return db_;
}

void ImportTest::openCycleTables() {
    for (const char* name : {"S_KONTNO", "S_TABLID", "S_SALORD", "S_SALOEX"})
        ASSERT_TRUE(VOOpenTable(std::string(name) + ".KVX", name, db_, true)) << name;
}

void Channel::send(char message) {
    // Without a process this side is the child, so messages go to the parent.
    if (process_)
        process_->send(message);
    else
        testsupport::tellParent(message);
}
char Channel::receive() {
    return process_ ? process_->receive() : testsupport::awaitParent();
}
void Channel::close() {
    if (process_) process_->closeInput();
}

ChildProcess::ChildProcess(const std::string& entry, std::vector<std::string> args)
    : process_(testsupport::startChild(entry, std::move(args),
                                       {.pipeInput = true, .pipeOutput = true})),
      channel_(process_.get()) {
    // Aborts when the child cannot start, because no test can go on without it.
    if (!process_->started()) std::abort();
}

ChildProcess::~ChildProcess() {
    // Waiting here keeps any child from outliving its ChildProcess.
    wait();
}

int ChildProcess::wait() {
    return process_->wait();
}

ChildContext::ChildContext(uint16_t noSecara, bool perDivision) {
    context_.OWINSTARTING = &window_;
    context_.WNOSECARA = noSecara;
    context_.LNOPERDIVISI = perDivision;
    http::GLOBALVARIABLE::setInstance(&context_);
    // A child has no boxes_ to fill, so its boxes are printed to stderr instead.
    setErrorBoxHandler([](const std::string& text) { std::fprintf(stderr, "box: %s\n", text.c_str()); });
    setLockRetryWait(1);
    setDivisionIdWidth(3);
}

ChildContext::~ChildContext() {
    workspace().closeAll();
    setErrorBoxHandler({});
    http::GLOBALVARIABLE::setInstance(nullptr);
}

}  // namespace zv::import::test

#include "table_check.h"

namespace zv::import::test {
std::vector<std::string> indexProblems(const std::string& folder) {
    std::vector<std::string> problems;
    for (const tools::TagReport& report : tools::checkFolder(folder))
        if (!report.ok) problems.push_back(report.line());
    return problems;
}
}  // namespace zv::import::test
