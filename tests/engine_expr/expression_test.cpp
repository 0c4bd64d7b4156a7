// Expressions evaluated on a hand-made record: every operator and function against the
// value the xBase rules give.
#include "import/engine/expression.h"

#include <gtest/gtest.h>

#include "map_record.h"
#include "runtime/runtime_error.h"

namespace zv::engine {
namespace {

using rt::Value;

std::vector<FieldInfo> sampleFields() {
    return {
        {"NO", 'N', 7, 0, 1, 0},      {"NAMA", 'C', 10, 0, 8, 0},    {"KODE", 'C', 6, 0, 18, 0},
        {"HARGA", 'N', 16, 2, 24, 0}, {"TANGGAL", 'D', 8, 0, 40, 0}, {"KOSONG", 'D', 8, 0, 48, 0},
        {"POSTED", 'L', 1, 0, 56, 0}, {"QTY", 'I', 4, 0, 57, 0},     {"PAD", 'C', 8, 0, 61, 0},
    };
}

// Character values are stored at full field width, as the engine requires. KOSONG holds a default
// Date, which DTOS turns into eight blanks and YEAR into 0. The value 17 in number is what RECNO()
// returns.
testing::MapRecord sampleRecord() {
    testing::MapRecord r;
    r.values["NO"] = Value::floating(42, 0);
    r.values["NAMA"] = Value::text("Agus Salim");
    r.values["KODE"] = Value::text("ab    ");
    r.values["HARGA"] = Value::floating(-210.5, 2);
    r.values["TANGGAL"] = Value::date(rt::Date::fromYmd(2024, 7, 7));
    r.values["KOSONG"] = Value::date(rt::Date());
    r.values["POSTED"] = Value::logic(true);
    r.values["QTY"] = Value::integer(12);
    r.values["PAD"] = Value::text("  x y   ");
    r.number = 17;
    return r;
}

// Each case holds an expression and the value it must produce on sampleRecord.
struct Case {
    const char* text;
    Value expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.text;
}

// Text results compare with their exact bytes, numbers with value and decimals.
class Evaluates : public ::testing::TestWithParam<Case> {};

// The alias is given in lower case ("s_salord"), yet "S_SALORD->NO" still resolves. Float results
// are checked by value with EXPECT_DOUBLE_EQ and by decimal count separately; every other type
// uses Value equality.
TEST_P(Evaluates, OnSampleRecord) {
    const Case& c = GetParam();
    std::string error;
    auto e = Expression::compile(c.text, sampleFields(), &error, "s_salord");
    ASSERT_TRUE(e) << error;
    Value v = e->evaluate(sampleRecord());
    if (c.expected.type() == rt::Type::Float) {
        ASSERT_EQ(v.type(), rt::Type::Float) << c.text;
        EXPECT_DOUBLE_EQ(v.asDouble(), c.expected.asDouble()) << c.text;
        EXPECT_EQ(v.decimals(), c.expected.decimals()) << c.text;
    } else {
        EXPECT_EQ(v, c.expected) << c.text;
    }
}

// Short builders keep the case tables narrow. N defaults to 0 decimals, so N(42) expects a float
// with no decimals.
Value T(const char* s) {
    return Value::text(s);
}
Value N(double v, int dec = 0) {
    return Value::floating(v, dec);
}
Value L(bool b) {
    return Value::logic(b);
}
Value D(int y, int m, int d) {
    return Value::date(rt::Date::fromYmd(y, m, d));
}

// Brackets, double quotes and single quotes all delimit text. Logical literals are
// case-insensitive and accept .Y. and .N. as well as .T. and .F. A numeric literal keeps the
// decimals as written, so "1.50" has 2.
INSTANTIATE_TEST_SUITE_P(
    FieldsAndLiterals, Evaluates,
    ::testing::Values(Case{"NAMA", T("Agus Salim")}, Case{"field->nama", T("Agus Salim")},
                      Case{"_FIELD->KODE", T("ab    ")}, Case{"S_SALORD->NO", N(42)},
                      Case{"HARGA", N(-210.5, 2)}, Case{"QTY", N(12)}, Case{"POSTED", L(true)},
                      Case{"TANGGAL", D(2024, 7, 7)}, Case{"[br]+\"dq\"+'sq'", T("brdqsq")},
                      Case{"1.50", N(1.5, 2)}, Case{".t. .and. .Y.", L(true)},
                      Case{".F. .OR. .n.", L(false)}));

// A sum takes the larger decimal count: -210.50 + 42 gives -168.5 with 2 decimals. Text minus text
// moves the left operand's trailing blanks to the end, so "ab    " - "Agus Salim" gives "abAgus
// Salim    ". A date plus a number gives a date in either order, and a date minus a date gives a
// day count.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Evaluates,
    ::testing::Values(Case{"NO + 1", N(43)}, Case{"HARGA + NO", N(-168.5, 2)},
                      Case{"NO - HARGA", N(252.5, 2)}, Case{"-NO", N(-42)}, Case{"+NO", N(42)},
                      Case{"2 * 3 + 1", N(7)}, Case{"2 * (3 + 1)", N(8)},
                      Case{"HARGA * 2", N(-421, 2)}, Case{"10 - 2 - 3", N(5)}, Case{"- -3", N(3)},
                      Case{"KODE + NAMA", T("ab    Agus Salim")},
                      Case{"KODE - NAMA", T("abAgus Salim    ")},
                      Case{"KODE - 'x' - 'y'", T("abxy    ")}, Case{"TANGGAL + 30", D(2024, 8, 6)},
                      Case{"1 + TANGGAL", D(2024, 7, 8)}, Case{"TANGGAL - 7", D(2024, 6, 30)},
                      Case{"TANGGAL - (TANGGAL - 10)", N(10)}));

// Relational operators bind looser than + and tighter than .NOT., .AND., .OR.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, Evaluates,
    ::testing::Values(
        Case{"NAMA = 'Agus'", L(true)},         // compares up to the right operand's length
        Case{"'Agus' = NAMA", L(false)},        // a left prefix is smaller, not equal
        Case{"NAMA = ''", L(true)},             // anything equals the empty text
        Case{"NAMA == 'Agus'", L(false)},       // exact
        Case{"NAMA == 'Agus Salim'", L(true)},  //
        Case{"KODE == 'ab'", L(false)},         // trailing blanks count when exact
        Case{"NAMA != 'Agus'", L(false)}, Case{"NAMA <> 'Budi'", L(true)},
        Case{"NAMA # 'Agus'", L(false)}, Case{"'Agus' < NAMA", L(true)},
        Case{"NAMA < 'Agus'", L(false)}, Case{"NAMA <= 'Agus'", L(true)},
        Case{"NAMA > 'Agu'", L(false)}, Case{"NAMA >= 'B'", L(false)},
        Case{"'\xE9' > 'z'", L(true)},  // bytes compare unsigned
        Case{"'Sal' $ NAMA", L(true)}, Case{"'sal' $ NAMA", L(false)}, Case{"'' $ NAMA", L(false)},
        Case{"NO = 42", L(true)}, Case{"NO == 42.0", L(true)}, Case{"HARGA < NO", L(true)},
        Case{"HARGA >= -210.5", L(true)}, Case{"TANGGAL > KOSONG", L(true)},
        Case{"TANGGAL = TANGGAL + 0", L(true)}, Case{"POSTED = .T.", L(true)},
        Case{".F. < .T.", L(true)}, Case{"NO + 1 = 43 .AND. POSTED", L(true)},
        Case{".NOT. POSTED .OR. NO = 42", L(true)}, Case{"!POSTED .AND. NO = 42", L(false)},
        Case{"!(POSTED .AND. NO = 1)", L(true)}, Case{".T. .OR. .F. .AND. .F.", L(true)}));

// SUBSTR treats a start of 0 like 1. A negative start counts from the end: -5 on the 10-wide NAMA
// starts at position 6, so taking 3 gives "Sal". PADL truncates to the leftmost characters.
// PADC('ab', 5) adds 3 pads, one on the left and two on the right. PADR of a number pads its text
// form "42". LTRIM also strips tab, CR and LF.
INSTANTIATE_TEST_SUITE_P(
    TextFunctions, Evaluates,
    ::testing::Values(Case{"UPPER(NAMA)", T("AGUS SALIM")}, Case{"lower(NAMA)", T("agus salim")},
                      Case{"UPPER('\xE9t\xE9')", T("\xC9T\xC9")}, Case{"LTRIM(PAD)", T("x y   ")},
                      Case{"LTRIM(' \t\r\nz ')", T("z ")}, Case{"RTRIM(PAD)", T("  x y")},
                      Case{"TRIM(PAD)", T("  x y")}, Case{"ALLTRIM(PAD)", T("x y")},
                      Case{"LEFT(NAMA, 4)", T("Agus")}, Case{"LEFT(NAMA, 0)", T("")},
                      Case{"LEFT(NAMA, -3)", T("")}, Case{"LEFT(NAMA, 99)", T("Agus Salim")},
                      Case{"RIGHT(NAMA, 5)", T("Salim")}, Case{"RIGHT(NAMA, 0)", T("")},
                      Case{"SUBSTR(NAMA, 6)", T("Salim")}, Case{"SUBSTR(NAMA, 6, 2)", T("Sa")},
                      Case{"SUBSTR(NAMA, 0, 4)", T("Agus")}, Case{"SUBSTR(NAMA, -5, 3)", T("Sal")},
                      Case{"SUBSTR(NAMA, 11)", T("")}, Case{"SUBSTR(NAMA, 2, 0)", T("")},
                      Case{"SUBS(NAMA, 1, 1)", T("A")}, Case{"PADL(KODE, 8)", T("  ab    ")},
                      Case{"PADR(TRIM(KODE), 5, '*')", T("ab***")}, Case{"PADL('abc', 2)", T("ab")},
                      Case{"PADR(NO, 5)", T("42   ")}, Case{"PADL(HARGA, 9, '0')", T("00-210.50")},
                      Case{"PADC('ab', 5, '.')", T(".ab..")}, Case{"PADR(NAMA, 0)", T("")},
                      Case{"DESCEND('AZ')", T("\xBF\xA6")}, Case{"DESCEND('a ')", T("\x9F\xE0")}));

// Gives the Julian day number of a date; the DESCEND(TANGGAL) case builds its expected value from
// it.
int64_t jdn(int y, int m, int d) {
    return rt::Date::fromYmd(y, m, d).julian();
}

// VAL counts as decimals every character after the first point, to the end of the text. "
// -12.50abc" has "50abc" there, so 5 decimals. "1.2.3" is worth 1.2 but has 3 decimals from "2.3".
// CHR(321) wraps: 321 - 256 = 65, which gives "A". INT cuts toward zero, so INT(-0.5) is 0.
// STR(NO, 3) right-aligns 42 as " 42".
INSTANTIATE_TEST_SUITE_P(
    OtherFunctions, Evaluates,
    ::testing::Values(
        Case{"DTOS(TANGGAL)", T("20240707")}, Case{"DTOS(KOSONG)", T("        ")},
        Case{"YEAR(TANGGAL)", N(2024)}, Case{"MONTH(TANGGAL)", N(7)}, Case{"DAY(TANGGAL)", N(7)},
        Case{"YEAR(KOSONG)", N(0)}, Case{"VAL('12.50')", N(12.5, 2)},
        Case{"VAL('  -12.50abc')", N(-12.5, 5)},  // decimals: everything after the point
        Case{"VAL('abc')", N(0)}, Case{"VAL(' 7')", N(7)}, Case{"VAL('1.2.3')", N(1.2, 3)},
        Case{"IIF(POSTED, 'y', 'n')", T("y")}, Case{"IF(NO > 50, 1, 2)", N(2)},
        Case{"IIF(.F., TANGGAL, KOSONG)", Value::date(rt::Date())}, Case{"EMPTY(KOSONG)", L(true)},
        Case{"EMPTY(NAMA)", L(false)}, Case{"EMPTY(' \t\r\n')", L(true)}, Case{"EMPTY(0)", L(true)},
        Case{"EMPTY(HARGA)", L(false)}, Case{"EMPTY(POSTED)", L(false)},
        Case{"DELETED()", L(false)}, Case{"RECNO()", N(17)}, Case{"DESCEND(NO)", N(-42)},
        Case{"DESCEND(TANGGAL)", N(5231808.0 - jdn(2024, 7, 7))},
        Case{"DESCEND(KOSONG)", N(5231808)}, Case{"DESCEND(POSTED)", L(false)},
        Case{"ALLT(PAD)", T("x y")}, Case{"STRZ(NO, 4)", T("0042")}, Case{"DESC(.F.)", L(true)},
        Case{"Upper( KODE )", T("AB    ")}, Case{"dtos(tanggal)+str(no,3)", T("20240707 42")},
        Case{"LEN(NAMA)", N(10)}, Case{"LEN(TRIM(KODE))", N(2)}, Case{"AT('Sal', NAMA)", N(6)},
        Case{"AT('', NAMA)", N(0)}, Case{"AT('x', NAMA)", N(0)}, Case{"ASC(NAMA)", N(65)},
        Case{"ASC('')", N(0)}, Case{"ASC('\xE9')", N(233)}, Case{"CHR(65)", T("A")},
        Case{"CHR(321)", T("A")}, Case{"SPACE(3)", T("   ")}, Case{"SPACE(-1)", T("")},
        Case{"REPLICATE('ab', 3)", T("ababab")}, Case{"REPLICATE(KODE, 0)", T("")},
        Case{"INT(HARGA)", N(-210)}, Case{"INT(-0.5)", N(0)}, Case{"ABS(HARGA)", N(210.5, 2)},
        Case{"STR(INT(HARGA), 6)", T("  -210")}, Case{"STR(ABS(NO), 4)", T("  42")}));

// DELETED() and RECNO() read the record passed in, not values fixed at compile time. STR(RECNO(),
// 4) right-aligns, so record 5 gives "   5".
TEST(ExpressionRecord, DeletedFlagAndRecordNumberComeFromTheContext) {
    auto e =
        Expression::compile("IIF(DELETED(), 'D', 'L') + STR(RECNO(), 4)", sampleFields(), nullptr);
    ASSERT_TRUE(e);
    testing::MapRecord r = sampleRecord();
    r.isDeleted = true;
    r.number = 1234;
    EXPECT_EQ(e->evaluate(r), T("D1234"));
    r.isDeleted = false;
    r.number = 5;
    EXPECT_EQ(e->evaluate(r), T("L   5"));
}

// Evaluation raises an error when a record breaks the field contract: a field is missing, a value
// has the wrong type, or a C value is shorter than its field. KODE + NAMA was sized as 6 + 10 = 16
// at compile time, so a 2-character KODE would produce a key of the wrong length.
TEST(ExpressionRecord, ContextThatBreaksTheFieldContractRaises) {
    auto e = Expression::compile("UPPER(NAMA)", sampleFields(), nullptr);
    ASSERT_TRUE(e);
    testing::MapRecord missing = sampleRecord();
    missing.values.erase("NAMA");
    EXPECT_THROW(e->evaluate(missing), rt::RuntimeError);
    testing::MapRecord wrongType = sampleRecord();
    wrongType.values["NAMA"] = Value::integer(3);
    EXPECT_THROW(e->evaluate(wrongType), rt::RuntimeError);
    testing::MapRecord trimmed = sampleRecord();
    trimmed.values["KODE"] = Value::text("ab");  // the key length was fixed from the full width
    auto key = Expression::compile("KODE + NAMA", sampleFields(), nullptr);
    ASSERT_TRUE(key);
    EXPECT_THROW(key->evaluate(trimmed), rt::RuntimeError);
}

// NO - 42 is 0 on the sample record, so this division fails only at evaluation, unlike the
// constant 1 / 0 that compiling refuses. The FAIL line catches an evaluation that returns without
// raising.
TEST(ExpressionRecord, ZeroDivisorRaises) {
    auto e = Expression::compile("STR(NO / (NO - 42), 10)", sampleFields(), nullptr);
    ASSERT_TRUE(e);
    try {
        e->evaluate(sampleRecord());
        FAIL() << "no error";
    } catch (const rt::RuntimeError& x) {
        EXPECT_EQ(x.record().genCode, rt::GenCode::ZeroDiv);
    }
}

// What the table engine learns at compile time: type, key length, whether the length can vary,
// and the fields a key depends on.
struct Meta {
    // Expected compile-time facts: result type letter, length, whether the length is fixed, and
    // the fields used. Fields are listed once each, in order of first appearance ("NO + NO" gives
    // only NO).
    const char* text;
    char type;
    int length;
    bool fixed;
    std::vector<std::string> fields;
};
void PrintTo(const Meta& m, std::ostream* os) {
    *os << m.text;
}

class Describes : public ::testing::TestWithParam<Meta> {};

// text() must return the source unchanged, spacing and case included. Fixedness is checked only
// for C results. For fixed C keys, the evaluated text must have exactly the reported length.
TEST_P(Describes, ResultTypeLengthAndFields) {
    const Meta& m = GetParam();
    std::string error;
    auto e = Expression::compile(m.text, sampleFields(), &error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(e->text(), m.text);
    EXPECT_EQ(e->resultType(), m.type);
    EXPECT_EQ(e->resultLength(), m.length);
    if (m.type == 'C') {
        EXPECT_EQ(e->lengthFixed(), m.fixed);
    }
    EXPECT_EQ(e->fieldsUsed(), m.fields);
    if (m.type == 'C' && m.fixed) {
        EXPECT_EQ(int(e->evaluate(sampleRecord()).asText().size()), m.length);
    }
}

// Worked lengths: StrZero(NO, 7) + Str(Year, 4) is 7 + 4 = 11. SUBSTR(NAMA, 3) is 10 - 3 + 1 = 8.
// RIGHT(KODE, 9) is capped at KODE's width of 6. NO + NO is one wider than the field, giving 8. In
// the two varying cases, the length reported is the smaller candidate: TRIM may leave nothing, so
// 0 + 6, and IIF picks 6 out of 10 and 6.
INSTANTIATE_TEST_SUITE_P(
    Keys, Describes,
    ::testing::Values(
        Meta{"StrZero( NO, 7 ) + Str( Year( TANGGAL ), 4 )", 'C', 11, true, {"NO", "TANGGAL"}},
        Meta{"UPPER(NAMA) + DTOS(TANGGAL)", 'C', 18, true, {"NAMA", "TANGGAL"}},
        Meta{"TRIM(NAMA) + KODE", 'C', 6, false, {"NAMA", "KODE"}},
        Meta{"IIF(POSTED, NAMA, KODE)", 'C', 6, false, {"POSTED", "NAMA", "KODE"}},
        Meta{"LEFT(NAMA, 4)", 'C', 4, true, {"NAMA"}},
        Meta{"SUBSTR(NAMA, 3)", 'C', 8, true, {"NAMA"}},
        Meta{"RIGHT(KODE, 9)", 'C', 6, true, {"KODE"}},
        Meta{"PADR(TRIM(NAMA), 12)", 'C', 12, true, {"NAMA"}},
        Meta{"STR(NO)", 'C', 7, true, {"NO"}}, Meta{"STR(HARGA, 8, 2)", 'C', 8, true, {"HARGA"}},
        Meta{"STR(QTY)", 'C', 10, true, {"QTY"}}, Meta{"DESCEND(KODE)", 'C', 6, true, {"KODE"}},
        Meta{"'ab' + 'cd'", 'C', 4, true, {}}, Meta{"NO + NO", 'N', 8, true, {"NO"}},
        Meta{"field->nama = 'x'", 'L', 1, true, {"NAMA"}},
        Meta{"TANGGAL", 'D', 8, true, {"TANGGAL"}},
        Meta{"DESCEND(TANGGAL)", 'N', 8, true, {"TANGGAL"}}, Meta{"! DELETED()", 'L', 1, true, {}},
        Meta{"STR(NO / NO, 10)", 'C', 10, true, {"NO"}},  // fixed: no blank-record division
        Meta{"SPACE(2) + CHR(65)", 'C', 3, true, {}},
        Meta{"REPLICATE(KODE, 2)", 'C', 12, true, {"KODE"}}));

// descendsText is true whenever complemented text reaches the character key, whether directly,
// through an IIF branch or from a constant. It is false when DESCEND works on a number, and false
// when its text only feeds a comparison whose result is logical.
TEST(ExpressionDescend, ReportsComplementedTextSoTheKeyIsNotConvertedAsCharacters) {
    struct Row {
        const char* text;
        bool descends;
    };
    for (Row r : {Row{"DESCEND(KODE) + NAMA", true}, Row{"IIF(POSTED, DESCEND(NAMA), NAMA)", true},
                  Row{"DESCEND('ab') + NAMA", true}, Row{"UPPER(NAMA)", false},
                  Row{"DESCEND(NO)", false}, Row{"DESCEND(KODE) = 'x'", false}}) {
        auto e = Expression::compile(r.text, sampleFields(), nullptr);
        ASSERT_TRUE(e) << r.text;
        EXPECT_EQ(e->descendsText(), r.descends) << r.text;
    }
}

}  // namespace
}  // namespace zv::engine
