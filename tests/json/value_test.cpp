/*
 * Checks how a JSON node turns run-time values into one of its type codes and into text, and how
 * its VALAS views read that content back as strings, logic values, integers, floats, dates, times
 * and run-time values. A small helper builds text nodes through the VALASSTRING setter.
 * Table-driven cases pin the number-reading rule of readNumber, and floatText is checked against
 * rt::plainDecimal over many generated values. Failed conversions must raise a RuntimeError whose
 * record names JSONVALUE. One test changes the global rt::settings() and puts them back before any
 * check, so a failing check cannot leave the comma separator in place for later tests.
 */
#include <gtest/gtest.h>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_value.h"
#include "json/number_text.h"
#include "runtime/convert.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"

namespace zv::json {
namespace {

using rt::Value;

// Builds a string node through the one-argument setter form of VALASSTRING; most of the views
// below start from such text.
JSONVALUE text(const std::string& t) {
    JSONVALUE v;
    v.VALASSTRING(t);
    return v;
}

// readNumber reads a leading number and stops at the first character that cannot continue it:
// "12abc" gives 12, and "12.5.6" gives 12.5 with one decimal. "7e" gives 7 and stays integral,
// because the exponent has no digits. Leading spaces are skipped, but a leading '+' is not
// accepted, so "+5" gives 0. A 0x or 0X prefix reads hex. decimals counts the digits after the
// point plus what a negative exponent adds, so "2.5E-3" gives 1 + 3 = 4. A point or an exponent
// makes the result non-integral even with no digits after it, as in "1." and "1e3".
TEST(NumberText, Rule) {
    struct Case {
        const char* text;
        double value;
        int decimals;
        bool integral;
    } cases[] = {
        {"42", 42, 0, true},
        {"12abc", 12, 0, true},
        {"abc", 0, 0, true},
        {"", 0, 0, true},
        {"-7", -7, 0, true},
        {"007", 7, 0, true},
        {"1.50", 1.5, 2, false},
        {"1e3", 1000, 0, false},
        {"2.5E-3", 0.0025, 4, false},
        {"0x1F", 31, 0, true},
        {"0X10zz", 16, 0, true},
        {"-0x10", -16, 0, true},
        {"+5", 0, 0, true},
        {".5", 0.5, 1, false},
        {"-.25", -0.25, 2, false},
        {"  8", 8, 0, true},
        {"12.5.6", 12.5, 1, false},
        {"7e", 7, 0, true},
        {"1.", 1, 0, false},
        {"-", 0, 0, true},
        {"12345678901234567890", 12345678901234567890.0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NumberText n = readNumber(c.text);
        EXPECT_DOUBLE_EQ(n.value, c.value);
        EXPECT_EQ(n.decimals, c.decimals);
        EXPECT_EQ(n.integral, c.integral);
        EXPECT_FALSE(n.overflow);
    }
    // Only an exponent beyond the double range sets overflow; an exponent too far below the range
    // gives 0 without overflow.
    EXPECT_TRUE(readNumber("1e999").overflow);
    EXPECT_EQ(readNumber("1e-999").value, 0.0);
}

// The float text is the run-time's text: checked against rt::plainDecimal as the reference.
TEST(NumberText, FloatTextMatchesRuntimeText) {
    // A fixed-seed linear congruential step, so the 40000 generated values are the same on every
    // run; the shift drops the low bits.
    uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    // Hand-picked values sit near rounding halves, like 2.675 and 1.005, or at the extremes, like
    // 1e300 and -1e-300; 0.1 + 0.2 is not exactly 0.3.
    std::vector<double> values = {2.675, -2.675,  0.5,      -0.5,          1.005,
                                  0.045, 1e15,    -9.5e14,  123456789.125, 4143442847.0,
                                  1e300, -1e-300, 0.1 + 0.2};
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = static_cast<double>(next() % 1000000000) / 1000.0;
        values.push_back((next() & 1) ? magnitude : -magnitude);
        // Adding 0.005 to a value with two decimals puts it on or near a half at two decimals.
        values.push_back(static_cast<double>(next() % 100000) / 100.0 + 0.005);
    }
    // floatText writes into a caller's buffer of kFloatTextMax chars and returns the length it
    // used, which builds the string compared here.
    char text[kFloatTextMax];
    for (double v : values)
        for (int d : {0, 1, 2, 3, 4, 6, 15})
            ASSERT_EQ(std::string(text, floatText(v, d, text)), rt::plainDecimal(v, d))
                << v << " with " << d;
}

// A node takes its type from the run-time value. A null value and a null object both become
// kJsonNull. An integer that does not fit 32 bits becomes kJsonFloat, so 5000000000 prints without
// decimals. A date becomes a kJsonString in ISO form. A JSONOBJECT or JSONARRAY payload becomes
// the matching container type, and its text is a size summary, not JSON.
TEST(JsonValue, ConstructionDispatch) {
    struct Case {
        Value v;
        int32_t type;
        std::string text;
    } cases[] = {
        {Value(), kJsonNull, "null"},
        {Value::object(nullptr), kJsonNull, "null"},
        {Value::logic(true), kJsonLogic, "true"},
        {Value::integer(-12), kJsonInteger, "-12"},
        {Value::integer(5000000000), kJsonFloat, "5000000000"},
        {Value::floating(1.5, 2), kJsonFloat, "1.50"},
        {Value::date(rt::Date::fromYmd(2024, 3, 5)), kJsonString, "2024-03-05"},
        {Value::text("  a\\b "), kJsonString, "  a\\b "},  // no trimming, no escaping here
        {Value::object(std::make_shared<JSONOBJECT>()), kJsonObject, "<JSONObject; Size = 0>"},
        {Value::object(std::make_shared<JSONARRAY>()), kJsonArray, "<JSONArray; Size = 0>"},
    };
    for (const auto& c : cases) {
        JSONVALUE node(c.v);
        EXPECT_EQ(node.JSONTYPE(), c.type) << c.text;
        EXPECT_EQ(node.VALASSTRING(), c.text);
    }
    EXPECT_EQ(JSONVALUE().JSONTYPE(), kJsonNull);

    // An object of an unrelated class is not a JSON node.
    struct Other : rt::Object {
        const char* className() const override { return "OTHER"; }
    };
    EXPECT_EQ(JSONVALUE(Value::object(std::make_shared<Other>())).JSONTYPE(), kJsonNull);
}

TEST(JsonValue, ContainerTextShowsSize) {
    auto o = std::make_shared<JSONOBJECT>();
    o->ADD("a", Value::integer(1));
    o->ADD("b", Value::integer(2));
    o->ADD("c", Value::integer(3));
    JSONVALUE node;
    node.VALASOBJECT(o);
    EXPECT_EQ(node.VALASSTRING(), "<JSONObject; Size = 3>");
    // The views do not check the code: an object node read as array yields nothing usable.
    EXPECT_EQ(node.VALASOBJECT(), o);
    // Reading an object node as an array gives nullptr rather than raising, and a string node read
    // as an object gives nullptr too.
    EXPECT_EQ(node.VALASARRAY(), nullptr);
    EXPECT_EQ(text("x").VALASOBJECT(), nullptr);
}

// The logic view is strict. Among texts only "1" is true, so "true", "T" and "01" are false. Among
// numbers only a value equal to 1 is true. A null node is false.
TEST(JsonValue, LogicView) {
    struct Case {
        JSONVALUE node;
        bool expected;
    } cases[] = {
        {text("1"), true},
        {text("true"), false},
        {text("T"), false},
        {text("yes"), false},
        {text("01"), false},
        {JSONVALUE(Value::integer(1)), true},
        {JSONVALUE(Value::floating(1.0, 1)), true},
        {JSONVALUE(Value::integer(2)), false},
        {JSONVALUE(Value::logic(true)), true},
        {JSONVALUE(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.node.VALASLOGIC(), c.expected) << c.node.VALASSTRING();
}

TEST(JsonValue, NumberViews) {
    // Integer views read text by the readNumber rule, so trailing junk is ignored, blank text
    // gives 0 and a hex prefix is honoured.
    EXPECT_EQ(text("42").VALASLONGINT(), 42);
    EXPECT_EQ(text("12abc").VALASLONGINT(), 12);
    EXPECT_EQ(text("").VALASLONGINT(), 0);
    EXPECT_EQ(text("   ").VALASLONGINT(), 0);
    EXPECT_EQ(JSONVALUE().VALASLONGINT(), 0);
    EXPECT_EQ(text("0x1F").VALASLONGINT(), 31);
    // Floats narrow by rounding half away from zero, like their text with 0 decimals.
    EXPECT_EQ(JSONVALUE(Value::floating(2.5, 1)).VALASLONGINT(), 3);
    EXPECT_EQ(JSONVALUE(Value::floating(-2.5, 1)).VALASLONGINT(), -3);
    EXPECT_EQ(JSONVALUE(Value::floating(2.4, 1)).VALASLONGINT(), 2);
    EXPECT_DOUBLE_EQ(text("1.25x").VALASFLOAT(), 1.25);
    EXPECT_DOUBLE_EQ(JSONVALUE(Value::integer(3)).VALASFLOAT(), 3.0);

    JSONVALUE b;
    // The byte setter stores an integer node, and 200 reads back the same through both the
    // long-int and the byte view.
    b.VALASBYTE(200);
    EXPECT_EQ(b.JSONTYPE(), kJsonInteger);
    EXPECT_EQ(b.VALASLONGINT(), 200);
    EXPECT_EQ(b.VALASBYTE(), 200);
}

TEST(JsonValue, ConversionErrorsRaise) {
    // Each failing read must throw a RuntimeError whose record holds the expected code, names
    // JSONVALUE and gives an operation. A call that returns without throwing is reported through
    // ADD_FAILURE.
    auto raisesCode = [](auto f, rt::GenCode code) {
        try {
            f();
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.record().genCode, code) << e.what();
            EXPECT_EQ(e.record().methodSelf, "JSONVALUE");
            EXPECT_FALSE(e.record().operation.empty());
            return;
        }
        ADD_FAILURE() << "no run-time error";
    };
    JSONVALUE object;
    object.VALASOBJECT(std::make_shared<JSONOBJECT>());
    JSONVALUE number(Value::integer(20240305));
    // Containers cannot be read as numbers or logic values, and a number cannot be read as a date
    // or time even when its digits look like one, as 20240305 does here. All of these give
    // GenCode::Arg.
    raisesCode([&] { (void)object.VALASLONGINT(); }, rt::GenCode::Arg);
    raisesCode([&] { (void)object.VALASLOGIC(); }, rt::GenCode::Arg);
    raisesCode([&] { (void)object.VALASFLOAT(); }, rt::GenCode::Arg);
    raisesCode([&] { (void)number.VALASDATE(); }, rt::GenCode::Arg);
    raisesCode([&] { (void)number.VALASTIME(); }, rt::GenCode::Arg);
    // Out-of-range values give NumOverflow. 3000000000 is too large for the long-int view, a byte
    // accepts only 0 to 255, and 1e999 overflows a double.
    raisesCode([&] { (void)text("3000000000").VALASLONGINT(); }, rt::GenCode::NumOverflow);
    raisesCode([&] { (void)text("256").VALASBYTE(); }, rt::GenCode::NumOverflow);
    raisesCode([&] { (void)text("-1").VALASBYTE(); }, rt::GenCode::NumOverflow);
    raisesCode([&] { (void)text("1e999").VALASFLOAT(); }, rt::GenCode::NumOverflow);
    raisesCode(
        [&] {
            JSONVALUE v;
            // Storing infinity is refused by the setter as well, not only by the reads.
            v.VALASFLOAT(1.0 / 0.0, 0);
        },
        rt::GenCode::NumOverflow);
    // The node is unchanged by a failed read.
    EXPECT_EQ(number.VALASLONGINT(), 20240305);
}

// A date stored through the setter becomes ISO text. An empty date writes 0000-00-00 and reads
// back empty.
TEST(JsonValue, DateAndTimeViews) {
    JSONVALUE d;
    d.VALASDATE(rt::Date::fromYmd(2024, 3, 5));
    EXPECT_EQ(d.JSONTYPE(), kJsonString);
    EXPECT_EQ(d.VALASSTRING(), "2024-03-05");
    EXPECT_EQ(d.VALASDATE(), rt::Date::fromYmd(2024, 3, 5));

    JSONVALUE empty;
    empty.VALASDATE(rt::Date());
    EXPECT_EQ(empty.VALASSTRING(), "0000-00-00");
    EXPECT_TRUE(empty.VALASDATE().empty());

    // Dates are read from eight digits, or from four, two and two digits split by - or /. A time
    // after the date is read by VALASTIME. On its own only HH:MM is taken as a time, so 14:30:00
    // without a date gives 00:00. An impossible day such as 2024-02-30, single-digit parts, or
    // blank text give an empty date.
    struct Case {
        const char* text;
        rt::Date date;
        const char* time;
    } cases[] = {
        {"20240305", rt::Date::fromYmd(2024, 3, 5), "00:00"},
        {"2024-03-05 14:30:00", rt::Date::fromYmd(2024, 3, 5), "14:30"},
        {"2024/03/05", rt::Date::fromYmd(2024, 3, 5), "00:00"},
        {"14:30", rt::Date(), "14:30"},
        {"14:30:00", rt::Date(), "00:00"},
        {"2024-02-30", rt::Date(), "00:00"},
        {"2024-3-5", rt::Date(), "00:00"},
        {"  ", rt::Date(), "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.text).VALASDATE(), c.date) << c.text;
        EXPECT_EQ(text(c.text).VALASTIME(), c.time) << c.text;
    }
    EXPECT_EQ(JSONVALUE().VALASTIME(), "00:00");
    EXPECT_TRUE(JSONVALUE().VALASDATE().empty());
}

// Float text ignores the regional comma and the fixed-digit setting. A float keeps its own
// decimals, so -1234.5 with 2 decimals gives -1234.50. A zero prints as 0. A float set without
// decimals prints in its shortest form, 0.1.
TEST(JsonValue, FloatTextIgnoresRegionalSeparator) {
    rt::Settings saved = rt::settings();
    rt::settings().decimalSep = ',';
    rt::settings().fixedDigits = true;
    JSONVALUE f(Value::floating(1.5, 1));
    JSONVALUE zero(Value::floating(0.0, 2));
    JSONVALUE negative(Value::floating(-1234.5, 2));
    JSONVALUE shortest;
    shortest.VALASFLOAT(0.1);
    std::string texts[] = {f.VALASSTRING(), zero.VALASSTRING(), negative.VALASSTRING(),
                           shortest.VALASSTRING()};
    rt::settings() = saved;
    EXPECT_EQ(texts[0], "1.5");
    EXPECT_EQ(texts[1], "0");
    EXPECT_EQ(texts[2], "-1234.50");
    EXPECT_EQ(texts[3], "0.1");
}

// VALASUSUAL returns the payload as a run-time value and keeps the float's decimals. A null node
// gives integer 0, and so does a node that held 5 before SETJSONTYPEASNULL.
TEST(JsonValue, UsualReadGivesPayload) {
    EXPECT_EQ(JSONVALUE(Value::floating(1.5, 2)).VALASUSUAL(), Value::floating(1.5, 2));
    EXPECT_EQ(JSONVALUE().VALASUSUAL(), Value::integer(0));
    EXPECT_EQ(text("x").VALASUSUAL(), Value::text("x"));
    JSONVALUE n(Value::integer(5));
    n.SETJSONTYPEASNULL();
    EXPECT_EQ(n.JSONTYPE(), kJsonNull);
    EXPECT_EQ(n.VALASUSUAL(), Value::integer(0));
}

}  // namespace
}  // namespace zv::json
