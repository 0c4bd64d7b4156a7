/*
 * Tests runtime formatting and diagnostics: the regional-settings check against the ten-digit
 * probe 4143442847, grouping of numbers with sign and decimals, the programmer-information report
 * built from call frames, the call stack kept by a RuntimeError, and the product caption. Each
 * test builds its Settings or call stack locally. The ZV_CALL_LEVEL tests rely on a level being
 * pushed where the macro stands and popped when its scope ends.
 */
#include <gtest/gtest.h>

#include "runtime/convert.h"
#include "runtime/product.h"
#include "runtime/programmer_info.h"
#include "runtime/regional_check.h"
#include "runtime/runtime_error.h"

namespace zv::rt {
namespace {

TEST(RegionalCheck, TenDigitsPassAnythingElseFails) {
    Settings grouping = Settings::startup();
    grouping.grouping = true;
    Settings groupingDefaults = Settings::fixedDefaults();
    groupingDefaults.grouping = true;
    Settings narrow = Settings::startup();
    narrow.fixedDigits = false;
    struct Case {
        const char* name;
        const Settings& s;
        const char* text;  // the probe as the settings write it, trimmed
        bool passes;
    } cases[] = {
        {"start-up", Settings::startup(), "4143442847", true},
        {"fixed defaults", Settings::fixedDefaults(), "4143442847", true},
        {"no fixed digits", narrow, "4143442847", true},
        {"grouping by dots", grouping, "4.143.442.847", false},
        {"grouping by commas", groupingDefaults, "4,143,442,847", false},
    };
    for (const Case& c : cases) {
        // The probe is formatted with zero decimals and trimmed, so each case compares only digits
        // and separators; the streamed name tells which case failed.
        EXPECT_EQ(trim(numberToText(Value::floating(4143442847.0, 0), c.s)), c.text) << c.name;
        EXPECT_EQ(regionalSettingsAcceptable(c.s), c.passes) << c.name;
    }
    // The start-up settings themselves do not group, so the first case passes on the defaults as
    // they are.
    EXPECT_FALSE(Settings::startup().grouping);
}

TEST(NumberToText, GroupingKeepsDecimalsAndSign) {
    Settings s = Settings::startup();
    s.grouping = true;
    s.fixedDigits = false;
    // Example: -1234567.5 with 2 decimals puts dots between groups of three, the sign before the
    // first group and pads the decimals to 50; 999 gets no separator and 1000 gets one.
    EXPECT_EQ(numberToText(Value::floating(-1234567.5, 2), s), "-1.234.567,50");
    EXPECT_EQ(numberToText(Value::floating(999, 0), s), "999");
    EXPECT_EQ(numberToText(Value::integer(1000), s), "1.000");
}

TEST(ProgrammerInformation, LinesFromTheLevelAfterTheStart) {
    // Expected header: two CRLF blank lines, a rule of 35 underscores, the title, another rule;
    // each frame line then begins with its own CRLF.
    const std::string head = "\r\n\r\n" + std::string(35, '_') +
                             "\r\n\r\n PROGRAMMER INFORMATION :" + "\r\n" + std::string(35, '_') +
                             "\r\n";
    std::vector<CallFrame> stack = {{"a.cpp", "INNER", 7},
                                    {"b.cpp", "MIDDLE", 123},
                                    {"c.cpp", "OUTER", 99999},
                                    {"d.cpp", "NOLINE", 0},
                                    {"e.cpp", "HIDDEN", 5}};
    // Level 0 starts at INNER and line numbers are padded to five digits; NOLINE, whose line is 0,
    // and HIDDEN after it do not appear.
    EXPECT_EQ(programmerInformation(0, stack),
              head + "\r\nLine: 00007   INNER\r\nLine: 00123   MIDDLE\r\nLine: 99999   OUTER");
    EXPECT_EQ(programmerInformation(1, stack),
              head + "\r\nLine: 00123   MIDDLE\r\nLine: 99999   OUTER");
    // A level beyond the stack's depth gives the header alone.
    EXPECT_EQ(programmerInformation(9, stack), head);

    std::vector<CallFrame> deep(20, CallFrame{"f.cpp", "P", 1});
    std::string text = programmerInformation(0, deep);
    size_t lines = 0;
    for (size_t at = text.find("Line: "); at != std::string::npos; at = text.find("Line: ", at + 1))
        ++lines;
    // Twenty frames yield 15 "Line: " entries, so the report stops at 15 frames; each search
    // restarts one past the last match.
    EXPECT_EQ(lines, 15u);
}

TEST(ProgrammerInformation, CurrentStackStartsWithTheAskingProcedure) {
    ZV_CALL_LEVEL("OUTERPROC");
    auto inner = [] {
        ZV_CALL_LEVEL("INNERPROC");
        // With no stack passed, the current call stack is used, and the innermost level must come
        // before the enclosing one.
        return programmerInformation(0);
    };
    const std::string text = inner();
    const size_t innerAt = text.find("   INNERPROC");
    ASSERT_NE(innerAt, std::string::npos) << text;
    EXPECT_LT(innerAt, text.find("   OUTERPROC"));
}

TEST(RuntimeError, KeepsTheStackWhereItWasMade) {
    auto fail = [] {
        ZV_CALL_LEVEL("FAILING");
        // raise throws a RuntimeError that carries the stack as it stands at this point.
        raise(GenCode::Write, "DBFCDX", "FIELDPUT", "Write error");
    };
    try {
        fail();
        FAIL();
    } catch (const RuntimeError& e) {
        ASSERT_FALSE(e.stack().empty());
        EXPECT_EQ(e.stack()[0].proc, "FAILING");
        EXPECT_EQ(e.stack()[0].file, "start_up_formats_test.cpp");
        // Unwinding has already popped the FAILING level, yet the error still holds its frames,
        // with the file as a base name.
        EXPECT_TRUE(callStack().empty());
    }
}

TEST(Product, CaptionAndNotice) {
    // productCaptionText stops just before the build number, which is appended to it here;
    // makerNotice must fit on one line.
    EXPECT_EQ(productCaptionText() + std::to_string(kBuildNumber), "RE-ZA Zovuvu, Build: 5");
    EXPECT_EQ(productCaption(), "RE-ZA Zovuvu, Build: 5");
    EXPECT_EQ(makerNotice().find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zv::rt
