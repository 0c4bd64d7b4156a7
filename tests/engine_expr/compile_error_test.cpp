// Expressions we cannot evaluate exactly must not compile, with a message naming the cause:
// a table whose tag does not compile stays read-only instead of getting wrong keys.
#include <gtest/gtest.h>

#include "import/engine/expression.h"

namespace zv::engine {
namespace {

// Each row pairs an expression that must not compile with a fragment of the expected error. The
// test looks for the fragment with find, so it needs to match only part of the message, not all of
// it.
struct Refusal {
    const char* text;
    const char* message;  // part of the error text
};
// Gives each parameterized case a readable name in gtest output by printing the expression text.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.text;
}

// Each row's fifth value starts at 1 and grows by the previous row's width (1, 11, 16, 24, 25).
// The memo field CATATAN is included only so that its refusal can be tested.
std::vector<FieldInfo> fields() {
    return {{"NAMA", 'C', 10, 0, 1, 0},
            {"NO", 'N', 5, 0, 11, 0},
            {"TANGGAL", 'D', 8, 0, 16, 0},
            {"POSTED", 'L', 1, 0, 24, 0},
            {"CATATAN", 'M', 10, 0, 25, 0}};
}

class Refuses : public ::testing::TestWithParam<Refusal> {};

// Compiles with the alias "S_STOCK". As a result, "S_STOCK->NAMAX" gets past the alias and fails
// on the field name, while "OTHER->NAMA" fails on the alias itself. A refusal must both return
// nullptr and fill the error text.
TEST_P(Refuses, WithAMessageNamingTheCause) {
    std::string error;
    EXPECT_EQ(Expression::compile(GetParam().text, fields(), &error, "S_STOCK"), nullptr);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// "SUB" is refused, but expression_test accepts "SUBS" for SUBSTR. So an abbreviation is taken
// only from four letters up.
INSTANTIATE_TEST_SUITE_P(
    UnknownNames, Refuses,
    ::testing::Values(Refusal{"FOO(NAMA)", "unknown function FOO()"},
                      Refusal{"DTOC(TANGGAL)", "unknown function DTOC()"},
                      Refusal{"CTOD('01/02/2024') = TANGGAL", "unknown function CTOD()"},
                      Refusal{"SUB(NAMA, 1)", "unknown function SUB()"},  // under four letters
                      Refusal{"NAMAX", "unknown field NAMAX"},
                      Refusal{"OTHER->NAMA", "alias OTHER-> does not name this table"},
                      Refusal{"S_STOCK->NAMAX", "unknown field NAMAX"},
                      Refusal{"CATATAN", "field CATATAN of type M"}));

// Operand and argument types are checked at compile time, so a mismatch never reaches evaluation.
// PADR of a date is refused because the date's text would vary with a run-time setting. IIF also
// needs both branches to share one type.
INSTANTIATE_TEST_SUITE_P(
    Types, Refuses,
    ::testing::Values(Refusal{"NAMA + 1", "operator + cannot combine C and N"},
                      Refusal{"TANGGAL + TANGGAL", "operator + cannot combine D and D"},
                      Refusal{"NO = NAMA", "operator = cannot combine N and C"},
                      Refusal{"NAMA $ NO", "operator $ cannot combine C and N"},
                      Refusal{"POSTED .AND. NO", "operator .AND. cannot combine L and N"},
                      Refusal{".NOT. NAMA", ".NOT. needs a logical"},
                      Refusal{"-NAMA", "unary - needs a number"},
                      Refusal{"STR(NAMA)", "STR(): argument 1 must be of type N"},
                      Refusal{"LEFT(NAMA, '3')", "LEFT(): argument 2 must be of type N"},
                      Refusal{"IIF(POSTED, NAMA, NO)", "both branches must have one type"},
                      Refusal{"IIF(NO, 1, 2)", "IIF(): argument 1 must be of type L"},
                      Refusal{"PADR(TANGGAL, 10)", "date text depends on the date format"}));

// The messages spell out the expected and actual counts. STR() accepts a range of 1 to 3, and "1
// arguments" is the exact wording the fragment must match.
INSTANTIATE_TEST_SUITE_P(Arity, Refuses,
                         ::testing::Values(Refusal{"LEFT(NAMA)", "LEFT() takes 2 arguments, not 1"},
                                           Refusal{"STR()", "STR() takes 1 to 3 arguments, not 0"},
                                           Refusal{"RECNO(1)", "RECNO() takes 0 arguments, not 1"},
                                           Refusal{"EMPTY()", "EMPTY() takes 1 arguments, not 0"}));

// STR() without a width needs the width the run-time would carry. Where run-times differ
// (YEAR() is five wide in one, ten in another; decimals of computed values follow settings)
// the key is refused rather than guessed.
INSTANTIATE_TEST_SUITE_P(
    UncertainFormat, Refuses,
    ::testing::Values(Refusal{"STR(1.5)", "STR() without a width"},
                      Refusal{"STR(NO / 2)", "STR() without a width"},
                      Refusal{"STRZERO(DESCEND(NO))", "STRZERO() without a width"},
                      Refusal{"PADL(NO / 3, 10)", "whose text form is not known"},
                      Refusal{"STR(INT(NO / 3))", "STR() without a width"},
                      Refusal{"STR(-NO)", "STR() without a width"},
                      Refusal{"STR(ABS(NO))", "STR() without a width"},
                      Refusal{"STR(YEAR(TANGGAL))", "STR() without a width"},
                      Refusal{"STR(MONTH(TANGGAL))", "STR() without a width"},
                      Refusal{"STR(VAL(NAMA))", "STR() without a width"},
                      Refusal{"STR(NO + 0.5)", "STR() without a width"},
                      Refusal{"STR(IIF(POSTED, NO, 1))", "STR() without a width"},
                      Refusal{"PADR(DAY(TANGGAL), 2)", "whose text form is not known"}));

// A constant that the run-time itself rejects is refused when the tag is compiled.
INSTANTIATE_TEST_SUITE_P(ConstantErrors, Refuses,
                         ::testing::Values(Refusal{"NAMA + SPACE(70000)", "Text longer than 65535"},
                                           Refusal{"STR(1 / 0, 5)", "Zero divisor"},
                                           Refusal{"STR(1, 100000)", "Text longer than 65535"}));

// Positions count from 1. In "NAMA NAMA" the second NAMA starts at character 6, and in "'abc" the
// unterminated quote sits at position 1. An empty expression is reported the same way as one that
// ends too early.
INSTANTIATE_TEST_SUITE_P(Syntax, Refuses,
                         ::testing::Values(Refusal{"", "unexpected end of expression"},
                                           Refusal{"NAMA +", "unexpected end of expression"},
                                           Refusal{"(NAMA", "unexpected end of expression"},
                                           Refusal{"NAMA NAMA", "unexpected 'NAMA' at position 6"},
                                           Refusal{"UPPER(NAMA,)", "unexpected ')'"},
                                           Refusal{"'abc", "unterminated string at position 1"},
                                           Refusal{"NO ** 2", "unsupported operator '**'"},
                                           Refusal{"NO % 2", "unsupported operator '%'"},
                                           Refusal{"NO ^ 2", "unsupported operator '^'"},
                                           Refusal{"&NAMA", "unsupported operator '&'"},
                                           Refusal{"NAMA = .X.", "unexpected '.'"},
                                           Refusal{"NAMA ~ 1", "unexpected character '~'"}));

// Compile still refuses when no error pointer is given; the call simply has nowhere to write the
// message.
TEST(CompileErrors, ErrorPointerMayBeNull) {
    EXPECT_EQ(Expression::compile("NOPE()", fields(), nullptr), nullptr);
}

// When no alias is passed, "FIELD->" and "_FIELD->" still resolve to this table's fields. A table
// name such as "S_STOCK->" does not, even though it resolves once "S_STOCK" is passed as the
// alias.
TEST(CompileErrors, WithoutAnAliasOnlyFieldPrefixesResolve) {
    std::string error;
    EXPECT_TRUE(Expression::compile("FIELD->NO + _FIELD->NO", fields(), &error)) << error;
    EXPECT_EQ(Expression::compile("S_STOCK->NO", fields(), &error), nullptr);
}

}  // namespace
}  // namespace zv::engine
