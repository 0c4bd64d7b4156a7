/*
 * Checks the text of the error and cycle reports and where that text is written. It covers the
 * lines errorBlock builds from a run-time error record and call stack, how appendLogBlock spaces
 * successive blocks in one file, the cycle log that the window's level-3 information lines write,
 * and the names windowsVersionText gives. On Linux it also checks that the installed error handler
 * writes its report, frees the instance lock and ends the process with kErrorExitCode. Every
 * expectation uses kStamp, so the system text, date and time in each block are known in advance.
 */
#include <gtest/gtest.h>
#ifdef __linux__
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/cycle_log.h"
#include "app/error_handler.h"
#include "app/error_report.h"
#include "app/log_file.h"
#include "app/os_text.h"
#include "fake_gui.h"
#include "runtime/product.h"
#include "temp_folder.h"
#include "ui/win_starting.h"

namespace zv::app {
namespace {

using zv::testing::readFile;
using zv::testing::TempFolder;

// The system text, date and time that go into each block. The error block prints the system text
// on its own line, followed by the date and time on one line.
const ReportStamp kStamp{"Linux, Release: 6.1.0, Machine: x86_64", "07/12/2026", "09:05:03"};

TEST(ErrorBlock, WithRecordListsEveryFieldUnderItsLabel) {
    rt::ErrorRecord r;
    // The leading blanks are dropped in the report: the expected line reads "Argument         :
    // S_SALORD".
    r.arg = "   S_SALORD";
    r.argNum = 2;
    r.argType = rt::Type::Text;
    r.argTypeReq = rt::Type::Integer;
    r.callFuncSym = "VOOPENTABLE";
    r.description = "Cannot open file";
    r.osCode = 2;
    r.subCode = 1001;
    r.subCodeText = "open";
    r.subSystem = "DBFCDX";
    r.genCode = rt::GenCode::Open;
    r.operation = "DBUSEAREA";
    r.fileHandle = 7;
    r.fileName = "S_SALORD.KVX";
    r.funcPtr = 0x1234;
    r.funcSym = "DBUSEAREA";
    r.maxSize = 4294967295u;
    r.methodSelf = "WINSTARTING";
    r.canDefault = true;
    r.tries = 3;
    std::vector<rt::CallFrame> stack = {{"table_access.cpp", "VOOPENTABLE", 123},
                                        {"import_cycle.cpp", "WINSTARTING:BUTTONSTARTEX", 45}};
    // Func PTR shows the address in hex, padded to the pointer width (16 digits on 64-bit, 8 on
    // 32-bit), and then in decimal: 0x1234 is 4660.
    const std::string ptr = sizeof(void*) == 8 ? "0x0000000000001234  4660" : "0x00001234  4660";
    // Each label is padded so the colons line up. Every stack frame shows its file name padded to
    // 30 characters: "table_access.cpp" is 16 long, so 14 blanks follow it. canRetry is never set,
    // so it reads "No".
    const std::vector<std::string> expected = {
        "************************* ERROR *************************",
        "RE-ZA Zovuvu, Build: 5",
        rt::makerNotice(),
        "Linux, Release: 6.1.0, Machine: x86_64",
        "07/12/2026 09:05:03",
        "",
        "Error message:",
        "--------------",
        "Argument         : S_SALORD",
        "Argument Number  : 2",
        "Argument Type    : " + std::string(rt::typeName(rt::Type::Text)),
        "Arg Type Required: " + std::string(rt::typeName(rt::Type::Integer)),
        "Call Func Sym    : VOOPENTABLE",
        "Description      : Cannot open file",
        "DOS Error        : " + rt::osErrorText(2),
        "Sub Code         : 1001",
        "Sub Code Text    : open",
        "Sub System       : DBFCDX",
        "Generated Code   : Open error",
        "Operation        : DBUSEAREA",
        "File Handle      : 7",
        "File Name        : S_SALORD.KVX",
        "Func PTR         : " + ptr,
        "Func Symbol      : DBUSEAREA",
        "Maximum Size     : 4294967295",
        "Method Self      : WINSTARTING",
        "Call Stack:",
        "   - table_access.cpp              : VOOPENTABLE (Line: 123)",
        "   - import_cycle.cpp              : WINSTARTING:BUTTONSTARTEX (Line: 45)",
        "Can Default      : Yes",
        "Can Retry        : No",
        "Tries            : 3",
    };
    EXPECT_EQ(errorBlock(&r, stack, kStamp), expected);
}

// With no record, only the heading, the stamp and the stack remain: eight lines before "Call
// Stack:".
TEST(ErrorBlock, WithoutRecordHasNoLabelledLines) {
    const std::vector<std::string> expected = {
        "************************* ERROR *************************",
        "RE-ZA Zovuvu, Build: 5",
        rt::makerNotice(),
        kStamp.osText,
        "07/12/2026 09:05:03",
        "",
        "Error message:",
        "--------------",
        "Call Stack:",
        "   - a.cpp                         : A (Line: 1)",
    };
    EXPECT_EQ(errorBlock(nullptr, {{"a.cpp", "A", 1}}, kStamp), expected);
}

TEST(ErrorBlock, StackIsCappedAtTenAndStopsAtALevelWithoutLine) {
    std::vector<rt::CallFrame> deep;
    for (int i = 1; i <= 12; ++i) deep.push_back({"f.cpp", "P" + std::to_string(i), i});
    auto lines = errorBlock(nullptr, deep, kStamp);
    ASSERT_EQ(lines.size(), 9u + 10u);
    EXPECT_EQ(lines.back(), "   - f.cpp                         : P10 (Line: 10)");

    const std::string longName = "a_source_file_name_longer_than_thirty.cpp";
    std::vector<rt::CallFrame> cut = {{longName, "X", 5}, {"g.cpp", "Y", 0}, {"h.cpp", "Z", 9}};
    lines = errorBlock(nullptr, cut, kStamp);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.back(), "   - " + longName + ": X (Line: 5)");
}

// Lines end in CRLF. A block written into a new file starts at its first byte, and each later
// block is preceded by three empty lines.
TEST(LogFile, FirstBlockOnLineOneThenThreeEmptyLinesBetweenBlocks) {
    TempFolder dir;
    const auto path = (dir / "VOERROR.LOG").string();
    ASSERT_TRUE(appendLogBlock(path, {"a", "b"}));
    EXPECT_EQ(readFile(path), "a\r\nb\r\n");
    ASSERT_TRUE(appendLogBlock(path, {"c"}));
    ASSERT_TRUE(appendLogBlock(path, {"d"}));
    EXPECT_EQ(readFile(path), "a\r\nb\r\n\r\n\r\n\r\nc\r\n\r\n\r\n\r\nd\r\n");

    // An existing empty file counts as new.
    const auto empty = (dir / "VODOVir.log").string();
    // The file exists but is empty, and appendLogBlock treats it as a new file, so no empty lines
    // come before "x".
    std::ofstream(empty).close();
    ASSERT_TRUE(appendLogBlock(empty, {"x"}));
    EXPECT_EQ(readFile(empty), "x\r\n");

    // A folder in the file's place: nothing can be written.
    std::filesystem::create_directory(dir / "blocked.log");
    EXPECT_FALSE(appendLogBlock((dir / "blocked.log").string(), {"x"}));
}

// Level 1 writes nothing to the cycle log. Each level-3 line writes one block of its own, so two
// errors give two blocks separated by three empty lines, each block ending with the text of its
// line.
TEST(CycleLog, ErrorLineOfTheInformationListEndsTheBlock) {
    TempFolder dir;
    ui::testing::FakeGui gui;
    http::GLOBALVARIABLE context;
    ui::WINSTARTING window(gui, context,
                           [&](const std::string& t) { writeCycleLog(dir.folder(), t); });
    window.ADDINFO(1, "not an error", true);
    EXPECT_FALSE(std::filesystem::exists(dir / kCycleLogName));
    window.ADDINFO(3, "HTTP: 404 Not Found", false);
    window.ADDINFO(3, "second", true);

    const std::string log = readFile(dir / kCycleLogName);
    const std::string prefix =
        "************************* ERROR *************************\r\n"
        "RE-ZA Zovuvu, Build: 5\r\n" +
        rt::makerNotice() + "\r\n";
    ASSERT_EQ(log.rfind(prefix, 0), 0u) << log;
    EXPECT_NE(log.find("\r\nLOG ERROR Text:\r\nHTTP: 404 Not Found\r\n\r\n\r\n\r\n" + prefix),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("\r\nLOG ERROR Text:\r\nsecond\r\n"));
}

// Unlike the error block, the cycle block has no system line and no empty line. The date and time
// are followed directly by the label and the text.
TEST(CycleLogBlock, Lines) {
    const std::vector<std::string> expected = {
        "************************* ERROR *************************",
        "RE-ZA Zovuvu, Build: 5",
        rt::makerNotice(),
        "07/12/2026 09:05:03",
        "LOG ERROR Text:",
        "Failed",
    };
    EXPECT_EQ(cycleLogBlock("Failed", kStamp), expected);
}

// For platform 1 only the low 16 bits of the build are shown: 0x04000395 gives 917, and 0x040A08AE
// gives 2222. For platform 2 the build is shown whole. No value stands for a failed version query.
TEST(OsText, WindowsVersionTable) {
    struct Case {
        std::optional<WindowsVersion> v;
        const char* text;
    } cases[] = {
        {std::nullopt, "Error using GetVersionEx() ..."},
        {WindowsVersion{0, 3, 1, 0}, "Win32S Version"},
        {WindowsVersion{1, 4, 0, 0x04000395}, "Windows 95, Build: 917"},
        {WindowsVersion{1, 4, 10, 0x040A08AE}, "Windows 98, Build: 2222"},
        {WindowsVersion{1, 4, 90, 3000}, "Windows ME, Build: 3000"},
        {WindowsVersion{1, 5, 0, 1}, "WIN32 PLATFORM - Unknown"},
        {WindowsVersion{2, 3, 51, 1057}, "Windows NT 3.51, Build: 1057"},
        {WindowsVersion{2, 4, 0, 1381}, "Windows NT 4.0, Build: 1381"},
        {WindowsVersion{2, 5, 0, 2195}, "Windows 2000, Build: 2195"},
        {WindowsVersion{2, 5, 1, 2600}, "Windows XP, Build: 2600"},
        {WindowsVersion{2, 5, 2, 3790},
         "WIN32NT PLATFORM - Unknown, Minor Ver: 2 Major Ver: 5, "
         "Build: 3790"},
        {WindowsVersion{2, 6, 0, 6002}, "Windows Vista, Build: 6002"},
        {WindowsVersion{2, 6, 1, 7601}, "Windows 7, Build: 7601"},
        {WindowsVersion{2, 6, 2, 9200}, "Windows 7, Build: 9200"},
        {WindowsVersion{2, 10, 0, 19045},
         "WIN32NT PLATFORM - Unknown, Minor Ver: 0 Major Ver: 10, Build: 19045"},
        {WindowsVersion{3, 1, 2, 3}, "OS Unknown, Platform ID: 3 Version: 1.2 Build 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(windowsVersionText(c.v), c.text);
#ifndef _WIN32
    EXPECT_TRUE(operatingSystemText().starts_with("Linux, Release: "));  // Windows: tests/windows
#endif
}

// Linux only: the handler's process shares the file table of the one that waits for it
// (clone with CLONE_FILES), which Windows has no call for.
#ifdef __linux__
// Fails in a run-time error the way a table operation does, from inside a marked level.
[[noreturn]] void failingOperation() {
    // Marks the level before raising, so the stack captured at the raise contains VOOPENTABLE with
    // this source file. The report at the end of the test checks for exactly that frame.
    ZV_CALL_LEVEL("VOOPENTABLE");
    rt::raise(rt::GenCode::Open, "DBFCDX", "DBUSEAREA", "Cannot open", "S_SALORD.KVX", 2);
}

int failInHandler(void*) {
    try {
        failingOperation();
    } catch (...) {
        handleException(std::current_exception());
    }
    return 3;  // not reached: the handler ends the process
}

TEST(ErrorHandlerDeathTest, ReportsReleasesTheLockAndEndsTheProcess) {
    // Forked without re-running the test, so the child reports into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder dir;
    // The handler runs in a process that shares its file table with the one that waits for it,
    // so that its end does not close the lock's handle: only the handler's own release can free
    // the lock. The waiting process exits 0 when the handler ended with its status and the lock
    // was free.
    auto run = [&] {
        // Taken inside the death-test child. The handler gets a pointer to this lock so that it
        // can release it before ending the process.
        InstanceLock lock(dir.folder());
        installErrorHandler(dir.folder(), &lock);
        // Like fork (a copy of memory, the child goes on on its copy of the stack), but with the
        // file table shared.
        const long pid = ::syscall(SYS_clone, CLONE_FILES | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        // The child runs the handler on its copy of the stack. The handler ends the process with
        // its own status, so the _exit here applies only if it returns.
        if (pid == 0) ::_exit(failInHandler(nullptr));
        int status = 0;
        // Status 4 means the clone or the wait failed, which keeps that case apart from the
        // handler's result.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) ::_exit(4);
        // The waiting process exits 5 if the handler did not end with kErrorExitCode, 6 if the
        // lock is still held after that, and 0 only when both hold.
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == kErrorExitCode;
        ::_exit(!ended ? 5 : InstanceLock(dir.folder()).held() ? 0 : 6);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    // A second handler run with no lock and a standard exception. It appends a second block to the
    // same log, after the first one.
    EXPECT_EXIT(
        {
            installErrorHandler(dir.folder(), nullptr);
            handleException(std::make_exception_ptr(std::out_of_range("vector index")));
        },
        ::testing::ExitedWithCode(kErrorExitCode), "");

    // Both children wrote into the test's own folder, so the log now holds the two blocks in
    // order.
    const std::string log = readFile(dir / kErrorLogName);
    ASSERT_EQ(log.rfind("************************* ERROR *************************\r\n", 0), 0u);
    // The stack is the one where the error was made, not where it was caught.
    EXPECT_NE(log.find("Description      : Cannot open\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("File Name        : S_SALORD.KVX\r\n"), std::string::npos);
    // The frame's file name is padded to 30 characters, like every other frame. The line number is
    // left open because it depends on where the marking line sits in this file.
    EXPECT_NE(log.find("Call Stack:\r\n   - log_report_test.cpp           : VOOPENTABLE (Line: "),
              std::string::npos)
        << log;
    // Three empty lines separate the first block from the second, as appendLogBlock spaces them.
    EXPECT_NE(log.find("\r\n\r\n\r\n\r\n*****"), std::string::npos);
    EXPECT_NE(log.find("Description      : vector index\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / kInstanceLockName));  // the file stays
}

#endif

}  // namespace
}  // namespace zv::app
