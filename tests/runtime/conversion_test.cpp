/*
 * Checks the run-time's text conversions under the startup settings: numbers with a comma decimal
 * separator padded to a fixed width, dates day first with the century, dtos texts, OEM and ANSI
 * code-page mapping, and Value's typed reads.
 */
#include <gtest/gtest.h>

#include "runtime/codepage.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::rt {
namespace {

// 2.675 with 2 decimals must round up to 2,68, although the nearest double lies just below the
// half.
TEST(NumberToText, StartupSettings) {
    Settings s = Settings::startup();
    struct Case {
        Value v;
        std::string trimmed;
    } cases[] = {
        {Value::floating(4143442847.0, 0), "4143442847"},
        {Value::floating(1.5, 2), "1,50"},
        {Value::floating(-27598.6, 2), "-27598,60"},
        {Value::floating(2.675, 2), "2,68"},
        {Value::floating(0.0, 0), "0"},
        {Value::integer(-7), "-7"},
        {Value::integer(17), "17"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(numberToText(c.v, s)), c.trimmed);
    // Before trimming, the number text is padded to 20 characters.
    EXPECT_EQ(numberToText(Value::integer(5), s).size(), 20u);
}

TEST(DateToText, DayFirstWithCentury) {
    Settings s = Settings::startup();
    EXPECT_EQ(dateToText(Date::fromYmd(2026, 12, 7), s), "07/12/2026");
    // An empty date keeps the layout, with blanks in place of the digits. The fixed defaults
    // instead put the month first with a two-digit year.
    EXPECT_EQ(dateToText(Date(), s), "  /  /    ");
    EXPECT_EQ(dateToText(Date::fromYmd(2026, 12, 7), Settings::fixedDefaults()), "12/07/26");
}

TEST(Date, DtosRoundTripAndValidity) {
    EXPECT_EQ(Date::fromDtos("20240229").dtos(), "20240229");
    // An impossible day such as 29 February 2023, or blank text, gives an empty date, whose dtos
    // is eight spaces.
    EXPECT_TRUE(Date::fromDtos("20230229").empty());
    EXPECT_TRUE(Date::fromDtos("        ").empty());
    EXPECT_EQ(Date().dtos(), "        ");
    Date d = Date::fromYmd(2024, 3, 15);
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 3);
    EXPECT_EQ(d.day(), 15);
    EXPECT_EQ(d.addDays(17).dtos(), "20240401");
}

TEST(CodePage, RoundTripsLettersBothTablesHave) {
    std::string ansi =
        "Jos\xE9 M\xFCller \xC7"
        "a\xF1"
        "o";  // José Müller Çaño
    std::string oem = ansiToOem(ansi);
    EXPECT_EQ(oem,
              "Jos\x82 M\x81ller \x80"
              "a\xA4"
              "o");
    EXPECT_EQ(oemToAnsi(oem), ansi);
    EXPECT_EQ(ansiToOem("\xC0"), "A");  // no OEM A-grave: best fit
    EXPECT_EQ(oemToAnsi("plain ASCII"), "plain ASCII");
}

TEST(Value, TypedReadsRaiseOnMismatch) {
    Value t = Value::text("x");
    // Reading text as an integer throws rather than converting. Text made only of whitespace
    // counts as blank, as does a null value.
    EXPECT_THROW(t.asInt(), RuntimeError);
    EXPECT_EQ(Value::integer(3).asDouble(), 3.0);
    EXPECT_TRUE(Value::text(" \t\r\n").isBlank());
    EXPECT_FALSE(Value::text(" a").isBlank());
    EXPECT_TRUE(Value().isBlank());
}

}  // namespace
}  // namespace zv::rt
