// zvdemoserver's options.
#include "command_line.h"

#include <gtest/gtest.h>

namespace zv::demo {
namespace {

// Takes the arguments by value so each case can pass its braced list of strings directly.
CommandLine parse(std::vector<std::string> args) {
    return parseCommandLine(args);
}

TEST(CommandLineTest, ReadsEveryOption) {
    CommandLine full;
    full.port = 8080;
    full.generate = 25;
    full.redeliver = true;
    // 18446744073709551615 is the largest unsigned 64-bit value, so the seed must take the whole
    // range.
    full.seed = 18446744073709551615ull;
    full.dataId = 7;
    full.batch = 3;
    full.firstId = 100;
    // 29 February 2024 is a leap day; the same date in 2023 is refused below, so the date is
    // checked against the calendar, not only its shape.
    full.firstDay = rt::Date::fromYmd(2024, 2, 29);
    CommandLine fromFile;
    fromFile.ordersFile = "orders.json";
    CommandLine help;
    help.help = true;

    const struct {
        std::vector<std::string> args;
        CommandLine expected;
    } cases[] = {
        {{}, CommandLine{}},
        {{"--port", "8080", "--generate", "25", "--redeliver", "--seed", "18446744073709551615",
          "--data-id", "7", "--batch", "3", "--first-id", "100", "--date", "2024-02-29"},
         full},
        {{"--orders", "orders.json"}, fromFile},
        {{"--help"}, help},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // An empty argument list must give a default-constructed CommandLine, and the comparison
        // needs an operator== on CommandLine.
        EXPECT_TRUE(parse(c.args) == c.expected);
    }
}

TEST(CommandLineTest, RefusesWrongArgumentsWithTheReason) {
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--port"}, "--port wants a value"},
        {{"--port", "65536"}, "--port wants a whole number from 0 to 65535"},
        {{"--port", "80x"}, "not \"80x\""},
        {{"--generate", "-1"}, "--generate wants a whole number"},
        {{"--first-id", "0"}, "--first-id wants a whole number from 1"},
        {{"--date", "2023-02-29"}, "--date wants YYYY-MM-DD"},
        {{"--date", "15.03.2026"}, "--date wants YYYY-MM-DD"},
        {{"--orders", "a.json", "--generate", "3"}, "exclude each other"},
        {{"--first-id", "4294967295", "--generate", "2"}, "leaves no room for 2 orders"},
        {{"--verbose"}, "unknown option \"--verbose\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            parse(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // Only a fragment of the message is required, so each reason may sit inside longer
            // text.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace zv::demo
