// Arbitrary token soup must either compile or be refused with a message, and whatever
// compiles must evaluate to its declared type or raise the run-time error: never a crash, a
// logic_error from a mistyped node, or a length other than the one promised.
#include <gtest/gtest.h>

#include <random>

#include "import/engine/expression.h"
#include "map_record.h"
#include "runtime/runtime_error.h"

namespace zv::engine {
namespace {

std::vector<FieldInfo> fields() {
    return {{"NAMA", 'C', 10, 0, 1, 0},
            {"NO", 'N', 5, 0, 11, 0},
            {"HARGA", 'N', 9, 2, 16, 0},
            {"TANGGAL", 'D', 8, 0, 25, 0},
            {"POSTED", 'L', 1, 0, 33, 0}};
}

testing::MapRecord record() {
    testing::MapRecord r;
    r.values["NAMA"] = rt::Value::text("Budi  Kece");
    r.values["NO"] = rt::Value::floating(-7, 0);
    r.values["HARGA"] = rt::Value::floating(12.25, 2);
    r.values["TANGGAL"] = rt::Value::date(rt::Date::fromYmd(2025, 2, 28));
    r.values["POSTED"] = rt::Value::logic(false);
    return r;
}

char typeOf(const rt::Value& v) {
    switch (v.type()) {
        case rt::Type::Text:
            return 'C';
        case rt::Type::Float:
        case rt::Type::Integer:
            return 'N';
        case rt::Type::Date:
            return 'D';
        case rt::Type::Logic:
            return 'L';
        default:
            return '?';
    }
}

TEST(Robustness, RandomTokenSequencesCompileOrAreRefused) {
    const std::vector<std::string> pieces = {
        "NAMA",    "NO",       "HARGA",   "TANGGAL",   "POSTED",     "'ab '",  "\"x\"",    "0",
        "3",       "-2",       "1.5",     ".T.",       ".F.",        "+",      "-",        "*",
        "/",       "=",        "==",      "!=",        "<",          ">=",     "$",        ".AND.",
        ".OR.",    "!",        "(",       ")",         ",",          "STR(",   "STRZERO(", "PADL(",
        "SUBSTR(", "LEFT(",    "UPPER(",  "TRIM(",     "DTOS(",      "YEAR(",  "VAL(",     "IIF(",
        "EMPTY(",  "DESCEND(", "RECNO()", "DELETED()", "REPLICATE(", "SPACE(", "CHR("};
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1), len(1, 12);
    testing::MapRecord rec = record();
    int compiled = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (size_t n = len(rng); n > 0; --n) text += pieces[pick(rng)] + " ";
        std::string error;
        auto e = Expression::compile(text, fields(), &error);
        if (!e) {
            EXPECT_FALSE(error.empty()) << text;
            continue;
        }
        ++compiled;
        try {
            rt::Value v = e->evaluate(rec);
            ASSERT_EQ(typeOf(v), e->resultType()) << text;
            if (e->resultType() == 'C' && e->lengthFixed()) {
                EXPECT_EQ(int(v.asText().size()), e->resultLength()) << text;
            }
        } catch (const rt::RuntimeError&) {
            // a zero divisor or an oversized text: the run-time's own errors
        }
    }
    EXPECT_GT(compiled, 500);  // the generator reaches the evaluator, not only the parser
}

TEST(Robustness, OverlongExpressionsAreRefusedNotRecursedInto) {
    std::string deep(5000, '(');
    std::string chain = "NO";
    for (int i = 0; i < 3000; ++i) chain += " + NO";
    std::string error;
    EXPECT_EQ(Expression::compile(deep + "NO" + std::string(5000, ')'), fields(), &error), nullptr);
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    EXPECT_EQ(Expression::compile(chain, fields(), &error), nullptr);
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

}  // namespace
}  // namespace zv::engine
