#include "import_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "import/error_box.h"
#include "import/functions.h"
#include "import/numbering.h"

namespace zv::import::test {

bool RecordingWindow::ADDINFO(uint16_t image, const std::string& text, bool toTray) {
    lines.push_back({image, text, toTray});
    return true;
}
void RecordingWindow::errorBox(const std::string& text) {
    ownedBoxes.push_back(text);
}
void RecordingWindow::processWaitingEvents() {
    ++pumps;
    if (onPump) onPump(pumps);
}

void ImportTest::SetUp() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("zv_import_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    savedSettings_ = rt::settings();
    context_.OWINSTARTING = &window_;
    context_.WNOSECARA = 3;
    context_.LNOPERDIVISI = false;
    http::GLOBALVARIABLE::setInstance(&context_);
    setErrorBoxHandler([this](const std::string& text) { boxes_.push_back(text); });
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
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string ImportTest::makeDatabase(const tools::DemoOptions& options) {
    workspace().closeAll();
    db_ = tools::makeDemoDatabase(root_.string(), options) + "/";
    return db_;
}

void ImportTest::openCycleTables() {
    for (const char* name : {"S_KONTNO", "S_TABLID", "S_SALORD", "S_SALOEX"})
        ASSERT_TRUE(VOOpenTable(std::string(name) + ".KVX", name, db_, true)) << name;
}

Channel::Channel() {
    if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) std::abort();
}
Channel::~Channel() {
    close();
}
void Channel::close() {
    for (int* fd : {&toChild_[0], &toChild_[1], &toParent_[0], &toParent_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    in_ = out_ = -1;
}
void Channel::becomeChild() {
    ::close(toChild_[1]);
    ::close(toParent_[0]);
    toChild_[1] = toParent_[0] = -1;
    in_ = toChild_[0];
    out_ = toParent_[1];
}
void Channel::becomeParent() {
    ::close(toChild_[0]);
    ::close(toParent_[1]);
    toChild_[0] = toParent_[1] = -1;
    in_ = toParent_[0];
    out_ = toChild_[1];
}
void Channel::send(char message) {
    [[maybe_unused]] ssize_t n = ::write(out_, &message, 1);
}
char Channel::receive() {
    char message = '\0';
    return ::read(in_, &message, 1) == 1 ? message : '\0';
}

ChildProcess::ChildProcess(std::function<int(Channel&)> body) {
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        channel_.becomeChild();
        int code = 99;
        try {
            code = body(channel_);
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    channel_.becomeParent();
}

ChildProcess::~ChildProcess() {
    channel_.close();
    wait();
}

int ChildProcess::wait() {
    if (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    return status_;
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
