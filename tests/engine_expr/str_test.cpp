// STR() and STRZERO(): the exact text of numbers in character keys.
#include <gtest/gtest.h>

#include <cmath>

#include "import/engine/expr_str.h"
#include "import/engine/expression.h"
#include "map_record.h"

namespace zv::engine {
namespace {

// Pairs an expression with the exact text its evaluation against record() must give. All four
// suites below share the one parameterized test.
struct StrCase {
    const char* text;
    const char* expected;
};
// googletest picks up PrintTo to name a failing parameter by its expression instead of dumping its
// bytes.
void PrintTo(const StrCase& c, std::ostream* os) {
    *os << c.text;
}

// In each entry the fifth number is the previous entry's fifth number plus its width (1+7=8,
// 8+16=24, 24+4=28, 28+8=36). The widths and decimals set the default widths traced in
// DefaultWidth: seven positions for NO, sixteen with two decimals for HARGA.
std::vector<FieldInfo> fields() {
    return {{"NO", 'N', 7, 0, 1, 0},
            {"HARGA", 'N', 16, 2, 8, 0},
            {"QTY", 'I', 4, 0, 24, 0},
            {"TANGGAL", 'D', 8, 0, 28, 0},
            {"NAMA", 'C', 5, 0, 36, 0}};
}

// NAMA holds a five-character text, so LEN(NAMA) gives 5. number is what recno() returns, so
// RECNO() gives 17.
testing::MapRecord record() {
    testing::MapRecord r;
    r.values["NO"] = rt::Value::floating(42, 0);
    r.values["HARGA"] = rt::Value::floating(-210.5, 2);
    r.values["QTY"] = rt::Value::integer(12);
    r.values["TANGGAL"] = rt::Value::date(rt::Date::fromYmd(2024, 7, 7));
    r.values["NAMA"] = rt::Value::text("12.50");
    r.number = 17;
    return r;
}

class StrFormats : public ::testing::TestWithParam<StrCase> {};

TEST_P(StrFormats, AsTheRunTimeWritesThem) {
    std::string error;
    auto e = Expression::compile(GetParam().text, fields(), &error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(e->evaluate(record()).asText(), GetParam().expected);
}

// A width of zero or below falls back to ten positions, as STR(12, 0) and STR(12, -3) show.
INSTANTIATE_TEST_SUITE_P(
    WidthAndDecimals, StrFormats,
    ::testing::Values(StrCase{"STR(123, 5)", "  123"}, StrCase{"STR(-123, 5)", " -123"},
                      StrCase{"STR(123, 5, 1)", "123.0"}, StrCase{"STR(3.14159, 6, 2)", "  3.14"},
                      StrCase{"STR(-0.5, 5, 1)", " -0.5"}, StrCase{"STR(12, 0)", "        12"},
                      StrCase{"STR(12, -3)", "        12"}, StrCase{"STR(5, 1, 2)", "5"},
                      StrCase{"STR(0.001, 6, 3)", " 0.001"},
                      StrCase{"STR(12345678901234.56, 17, 2)", "12345678901234.56"}));

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The expected texts for 1.005 and
// 8.995 show that rounding follows the decimal value written, even though their nearest doubles
// lie just below it.
INSTANTIATE_TEST_SUITE_P(
    Rounding, StrFormats,
    ::testing::Values(StrCase{"STR(2.5, 3)", "  3"}, StrCase{"STR(-2.5, 3)", " -3"},
                      StrCase{"STR(8.995, 6, 2)", "  9.00"}, StrCase{"STR(1.005, 5, 2)", " 1.01"},
                      StrCase{"STR(-12345.675, 10, 2)", " -12345.68"},
                      StrCase{"STR(12345.678, 10, 2)", "  12345.68"},
                      StrCase{"STR(99.5, 3)", "100"},
                      StrCase{"STR(-0.4, 3)", "  0"},  // no sign on a zero result
                      StrCase{"STR(-0.001, 6, 2)", "  0.00"}));

// Text longer than the width fills the whole width with asterisks. For example, 9.6 at width 1
// rounds to 10, which needs two positions.
INSTANTIATE_TEST_SUITE_P(
    Overflow, StrFormats,
    ::testing::Values(StrCase{"STR(123456, 5)", "*****"}, StrCase{"STR(-1234, 4)", "****"},
                      StrCase{"STR(1234.5, 6, 2)", "******"},
                      StrCase{"STR(9.6, 1)", "*"},        // rounding adds a digit
                      StrCase{"STR(-0.5, 3, 1)", "***"},  // no room for the sign
                      StrCase{"STR(0.5, 3, 2)", "***"},   // no room for the leading 0
                      StrCase{"STRZERO(123456, 5)", "*****"},
                      StrCase{"STR(1, 5, 1000000000)", "*****"}));  // no giant fraction

// Zeros go between the sign and the digits, and the sign counts toward the width: STRZERO(-5, 4)
// gives "-005". STRZERO(HARGA, 9, 1) turns -210.5 into the nine characters "-000210.5".
INSTANTIATE_TEST_SUITE_P(
    ZeroFilled, StrFormats,
    ::testing::Values(StrCase{"STRZERO(42, 6)", "000042"}, StrCase{"STRZERO(-42, 6)", "-00042"},
                      StrCase{"STRZERO(-5, 4)", "-005"}, StrCase{"STRZERO(-5, 2)", "-5"},
                      StrCase{"STRZERO(3.5, 6, 2)", "003.50"},
                      StrCase{"STRZERO(-0.5, 6, 2)", "-00.50"}, StrCase{"STRZERO(NO)", "0000042"},
                      StrCase{"STRZERO(HARGA, 9, 1)", "-000210.5"}));

// Without a width STR() takes a plain field's width and decimals, and ten positions (twenty
// beyond ten digits) for a whole number computed from such fields and integers.
INSTANTIATE_TEST_SUITE_P(
    DefaultWidth, StrFormats,
    ::testing::Values(StrCase{"STR(NO)", "     42"}, StrCase{"STR(HARGA)", "         -210.50"},
                      StrCase{"STR(QTY)", "        12"}, StrCase{"STR(NO + 1)", "        43"},
                      StrCase{"STR(NO * QTY)", "       504"},
                      StrCase{"STR(-RECNO())", "       -17"}, StrCase{"STR(RECNO())", "        17"},
                      StrCase{"STR(LEN(NAMA))", "         5"},
                      StrCase{"STR(TANGGAL - (TANGGAL - 3))", "         3"},
                      StrCase{"STR(IIF(NO > 1, 1, 2))", "         1"},
                      StrCase{"STR(12345678901)", "         12345678901"},
                      StrCase{"STRZERO(NO - 50)", "-000000008"}));

TEST(StrFormatting, NonFiniteGivesAsterisks) {
    // Called directly, formatNumber gives a non-finite value asterisks across the full width,
    // whatever the decimals.
    EXPECT_EQ(expr::formatNumber(std::nan(""), 4, 0), "****");
    EXPECT_EQ(expr::formatNumber(INFINITY, 6, 2), "******");
}

}  // namespace
}  // namespace zv::engine
