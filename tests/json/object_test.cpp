/*
 * Exercises JSONOBJECT, JSONARRAY and ASCANEXACT through their public calls only: duplicate keys,
 * byte-exact key matching, 1-based positions, the live key list, keys stored inline or apart, how
 * ADD wraps texts and shares nodes, what each getter gives for a missing member versus a stored
 * null, integer width rules, array bounds and the scan rules of ASCANEXACT. Each test builds its
 * own objects, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include "json/ascan_exact.h"
#include "json/json_array.h"
#include "json/json_object.h"
#include "runtime/runtime_error.h"

namespace zv::json {
namespace {

using rt::Value;

// Two ADDs with one key keep both members; lookup by key sees the first, and REMOVE deletes the
// first match, so after one REMOVE the second value (2) is what GETLONGINT finds. A third REMOVE
// finds nothing and returns false.
TEST(JsonObject, DuplicateKeysFirstWinsRemoveTakesFirst) {
    JSONOBJECT o;
    o.ADD("a", Value::integer(1));
    o.ADD("a", Value::integer(2));
    EXPECT_EQ(o.SIZE(), 2u);
    EXPECT_EQ(o.GETLONGINT("a"), 1);
    auto all = o.ALLVALUESFORKEY("a");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->VALASLONGINT(), 2);
    EXPECT_TRUE(o.REMOVE("a"));
    EXPECT_EQ(o.GETLONGINT("a"), 2);
    EXPECT_TRUE(o.REMOVE("a"));
    EXPECT_FALSE(o.REMOVE("a"));
    EXPECT_EQ(o.SIZE(), 0u);
    EXPECT_TRUE(o.ALLVALUESFORKEY("a").empty());
}

// Key lookup is byte-exact: other case, a trailing space or a prefix does not match, and a missing
// key reads 0. Positions count from 1 (2 is "x"), a Value holding an integer is taken as a
// position, and 0, one past the end or a logical Value give nullptr.
TEST(JsonObject, ExactKeysAndPositions) {
    JSONOBJECT o;
    o.ADD("ID", Value::integer(5));
    o.ADD("x", Value::integer(9));
    EXPECT_EQ(o.GETLONGINT("id"), 0);
    EXPECT_EQ(o.GETLONGINT("ID "), 0);
    EXPECT_EQ(o.GETLONGINT("I"), 0);
    EXPECT_EQ(o.GETLONGINT("ID"), 5);
    EXPECT_EQ(o.GETLONGINT(2), 9);
    EXPECT_EQ(o.GETLONGINT(Value::integer(1)), 5);
    EXPECT_EQ(o.GETJSONVALUE(0), nullptr);
    EXPECT_EQ(o.GETJSONVALUE(3), nullptr);
    EXPECT_EQ(o.GETJSONVALUE(Value::logic(true)), nullptr);
    EXPECT_EQ(o.ALLKEYS(), (std::vector<std::string>{"ID", "x"}));
}

// The key list is made on the first ALLKEYS and then follows every change.
TEST(JsonObject, AllKeysStaysLiveThroughAddRemoveClear) {
    JSONOBJECT o;
    o.ADD("a", Value::integer(1));
    // keys is a reference into the object, not a copy; the checks below read it after each change
    // without calling ALLKEYS again.
    const std::vector<std::string>& keys = o.ALLKEYS();
    o.ADD("b", Value::integer(2));
    o.ADD("a", Value::integer(3));
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_TRUE(o.REMOVE("a"));
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
    // CLEAR empties the list in place rather than dropping it, so the same reference later shows
    // "c", and ALLKEYS afterwards still returns that very vector.
    EXPECT_TRUE(o.CLEAR());
    EXPECT_TRUE(keys.empty());
    o.ADD("c", Value::integer(4));
    EXPECT_EQ(keys, (std::vector<std::string>{"c"}));
    EXPECT_EQ(&o.ALLKEYS(), &keys);

    // A copied object gets its own key list: adding "d" to the copy leaves the original's list at
    // {"c"}.
    JSONOBJECT copy = o;
    copy.ADD("d", Value::integer(5));
    EXPECT_EQ(copy.ALLKEYS(), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"c"}));
}

// Keys up to 15 bytes are stored inline, longer ones apart; both read back exactly.
TEST(JsonObject, KeysOfEveryLengthAndEmbeddedNul) {
    JSONOBJECT o;
    std::vector<std::string> want;
    // Key n is n-1 'k's followed by one letter picked by n % 26, so lengths run 1 to 40 across the
    // 15-byte inline limit; n=3 gives "kkD". Value n is set through a fresh node.
    for (size_t n = 1; n <= 40; ++n) {
        want.push_back(std::string(n - 1, 'k') + static_cast<char>('A' + n % 26));
        auto node = std::make_shared<JSONVALUE>();
        node->VALASLONGINT(static_cast<int32_t>(n));
        o.ADD(want.back(), node);
    }
    // The explicit length keeps the NUL byte, making a three-byte key; looking up "a" alone, the
    // bytes before the NUL, must not find it.
    const std::string nul("a\0b", 3);
    want.push_back(nul);
    o.ADD(nul, Value::integer(99));
    for (size_t i = 0; i < want.size(); ++i) {
        // keyAt takes a 0-based index, unlike the 1-based positions of the getters.
        EXPECT_EQ(o.keyAt(static_cast<uint32_t>(i)), want[i]);
        EXPECT_EQ(o.GETLONGINT(want[i]), i < 40 ? static_cast<int32_t>(i + 1) : 99);
    }
    EXPECT_EQ(o.GETLONGINT(std::string_view("a")), 0);
    // Removing the 21-byte key, stored apart, shifts the later keys down; the whole list is then
    // compared with want minus that entry.
    EXPECT_TRUE(o.REMOVE(want[20]));
    EXPECT_EQ(o.GETLONGINT(want[20]), 0);
    want.erase(want.begin() + 20);
    EXPECT_EQ(o.ALLKEYS(), want);
}

TEST(JsonObject, AddWrapsTextsAndKeepsNodes) {
    JSONOBJECT o;
    o.ADD("p", "  C:\\data  ");
    EXPECT_EQ(o.GETSTRING("p"), "C:\\u005Cdata");
    EXPECT_EQ(o.GETSTRING("p").size(), 12u);
    o.ADD("t", Value::text("\tx\t"));  // only spaces are trimmed
    EXPECT_EQ(o.GETSTRING("t"), "\tx\t");

    // ADD with a node stores that node itself and returns it, so a later write through the pointer
    // is what the object reads.
    auto node = std::make_shared<JSONVALUE>(Value::integer(7));
    EXPECT_EQ(o.ADD("n", node), node);
    node->VALASLONGINT(8);  // the same node, not a copy
    EXPECT_EQ(o.GETLONGINT("n"), 8);

    // A child array added while still empty is shared too: the element added afterwards is seen
    // through the object.
    auto child = std::make_shared<JSONARRAY>();
    o.ADD("arr", child);
    child->ADD(Value::integer(1));
    EXPECT_EQ(o.GETJSONARRAY("arr")->SIZE(), 1u);
    EXPECT_EQ(o.GETJSONVALUE("arr")->JSONTYPE(), kJsonArray);

    // ADDARRAY pairs keys with values by position; keys left without a value get null members,
    // here "b" and "c".
    o.ADDARRAY({"a", "b", "c"}, {Value::integer(1)});
    EXPECT_EQ(o.GETLONGINT("a"), 1);
    EXPECT_EQ(o.GETJSONVALUE("b")->JSONTYPE(), kJsonNull);
    EXPECT_EQ(o.GETJSONVALUE("c")->JSONTYPE(), kJsonNull);
    EXPECT_TRUE(o.CLEAR());
    EXPECT_EQ(o.SIZE(), 0u);
}

// Missing members give the getter's default; a present null goes through the conversion.
TEST(JsonObject, GetterDefaultsVersusPresentNull) {
    // Only "nul" is present, holding an empty Value, which is stored as a JSON null.
    JSONOBJECT o;
    o.ADD("nul", Value());
    struct Case {
        const char* getter;
        std::string missing, presentNull;
    };
    // Every result is turned into text so one table holds getters of different return types; the
    // expected floats go through to_string as well, so both sides are formatted alike.
    auto s = [](auto v) { return std::to_string(v); };
    Case cases[] = {
        {"GETSTRING", o.GETSTRING("x"), o.GETSTRING("nul")},
        {"GETBYTE", s(o.GETBYTE("x")), s(o.GETBYTE("nul"))},
        {"GETLONGINT", s(o.GETLONGINT("x")), s(o.GETLONGINT("nul"))},
        {"GETLONGINTDEFVALUE", s(o.GETLONGINTDEFVALUE("x", -4)),
         s(o.GETLONGINTDEFVALUE("nul", -4))},
        {"GETWORD", s(o.GETWORD("x")), s(o.GETWORD("nul"))},
        {"GETWORDDEFVALUE", s(o.GETWORDDEFVALUE("x", 7)), s(o.GETWORDDEFVALUE("nul", 7))},
        {"GETWORDDEFVALUE2", s(o.GETWORDDEFVALUE2("x", 7)), s(o.GETWORDDEFVALUE2("nul", 7))},
        {"GETDWORD", s(o.GETDWORD("x")), s(o.GETDWORD("nul"))},
        {"GETDWORDDEFVALUE", s(o.GETDWORDDEFVALUE("x", 9)), s(o.GETDWORDDEFVALUE("nul", 9))},
        {"GETFLOAT", s(o.GETFLOAT("x")), s(o.GETFLOAT("nul"))},
        {"GETFLOATDEFVALUE", s(o.GETFLOATDEFVALUE("x", 2.5)), s(o.GETFLOATDEFVALUE("nul", 2.5))},
        {"GETLOGIC", s(o.GETLOGIC("x")), s(o.GETLOGIC("nul"))},
        {"GETLOGICDEFTRUE", s(o.GETLOGICDEFTRUE("x")), s(o.GETLOGICDEFTRUE("nul"))},
        {"GETDATE", s(o.GETDATE("x").julian()), s(o.GETDATE("nul").julian())},
        {"GETTIME", o.GETTIME("x"), o.GETTIME("nul")},
        {"GETJSONOBJECT", s(o.GETJSONOBJECT("x") == nullptr), s(o.GETJSONOBJECT("nul") == nullptr)},
        {"GETJSONARRAY", s(o.GETJSONARRAY("x") == nullptr), s(o.GETJSONARRAY("nul") == nullptr)},
    };
    // The DEFVALUE getters return their default only for a missing key and convert a present null,
    // giving 0; GETWORDDEFVALUE2 gives 7 for both, GETSTRING renders the null as "null", GETTIME
    // as "00:00", and the object and array getters give nullptr either way.
    Case expected[] = {
        {"GETSTRING", "", "null"},
        {"GETBYTE", "0", "0"},
        {"GETLONGINT", "0", "0"},
        {"GETLONGINTDEFVALUE", "-4", "0"},
        {"GETWORD", "0", "0"},
        {"GETWORDDEFVALUE", "7", "0"},
        {"GETWORDDEFVALUE2", "7", "7"},
        {"GETDWORD", "0", "0"},
        {"GETDWORDDEFVALUE", "9", "0"},
        {"GETFLOAT", s(0.0), s(0.0)},
        {"GETFLOATDEFVALUE", s(2.5), s(0.0)},
        {"GETLOGIC", "0", "0"},
        {"GETLOGICDEFTRUE", "1", "0"},
        {"GETDATE", "0", "0"},
        {"GETTIME", "", "00:00"},
        {"GETJSONOBJECT", "1", "1"},
        {"GETJSONARRAY", "1", "1"},
    };
    // Keeps the index loop below from reading past the shorter table.
    ASSERT_EQ(std::size(cases), std::size(expected));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].missing, expected[i].missing) << cases[i].getter << " missing";
        EXPECT_EQ(cases[i].presentNull, expected[i].presentNull) << cases[i].getter << " null";
    }
    // GETUSUAL gives an empty object reference for a missing key but integer 0 for a present null.
    EXPECT_EQ(o.GETUSUAL("x"), Value::object(nullptr));
    EXPECT_EQ(o.GETUSUAL("nul"), Value::integer(0));
}

TEST(JsonObject, IntegerWidthsTruncate) {
    JSONOBJECT o;
    // Integer getters narrow by wrapping: 65537 as a 16-bit word is 1, and -1 as unsigned 32 bits
    // is 4294967295.
    o.ADD("big", Value::integer(65537));
    o.ADD("neg", Value::integer(-1));
    o.ADD("zero", Value::integer(0));
    o.ADD("id", Value::text("4000000000"));
    o.ADD("toobig", Value::text("5000000000"));
    o.ADD("obj", std::make_shared<JSONOBJECT>());
    EXPECT_EQ(o.GETWORD("big"), 1);
    EXPECT_EQ(o.GETDWORD("neg"), 4294967295u);
    // Zero counts as absent only for GETWORDDEFVALUE2, which gives its default 7; GETWORDDEFVALUE
    // returns the stored 0.
    EXPECT_EQ(o.GETWORDDEFVALUE2("zero", 7), 7);
    EXPECT_EQ(o.GETWORDDEFVALUE("zero", 7), 0);
    // Unsigned 32-bit ids above 2^31-1 read whole through the unsigned getter.
    EXPECT_EQ(o.GETDWORD("id"), 4000000000u);
    // Texts that do not fit throw instead of wrapping: 5000000000 exceeds 32 unsigned bits and
    // 4000000000 the signed range of GETLONGINT; an object read as an integer and an integer read
    // as a date throw as well.
    EXPECT_THROW(o.GETDWORD("toobig"), rt::RuntimeError);
    EXPECT_THROW(o.GETLONGINT("id"), rt::RuntimeError);
    EXPECT_THROW(o.GETLONGINT("obj"), rt::RuntimeError);
    EXPECT_THROW(o.GETDATE("big"), rt::RuntimeError);
}

// Arrays use 1-based positions like objects: 0 and SIZE()+1 give nullptr from GETJSON and false
// from REMOVE. An added text is trimmed, so " x " reads "x".
TEST(JsonArray, PositionsAndBounds) {
    JSONARRAY a;
    a.ADD(Value::integer(1));
    a.ADD(" x ");
    ASSERT_EQ(a.SIZE(), 2u);
    EXPECT_EQ(a.GETJSON(2)->VALASSTRING(), "x");
    EXPECT_EQ(a.GETJSON(0), nullptr);
    EXPECT_EQ(a.GETJSON(3), nullptr);
    EXPECT_FALSE(a.REMOVE(0));
    EXPECT_FALSE(a.REMOVE(3));

    // SETJSON replaces an existing position with the given node and returns it; past the end it
    // returns nullptr and does not grow the array. A Value holding an object reference is wrapped
    // in a node of object kind.
    auto node = std::make_shared<JSONVALUE>(Value::logic(true));
    EXPECT_EQ(a.SETJSON(1, node), node);
    EXPECT_EQ(a.GETJSON(1), node);
    EXPECT_EQ(a.SETJSON(3, node), nullptr);
    EXPECT_EQ(a.SIZE(), 2u);
    EXPECT_EQ(a.SETJSON(2, rt::ObjectRef(std::make_shared<JSONOBJECT>()))->JSONTYPE(), kJsonObject);
    EXPECT_TRUE(a.REMOVE(1));
    EXPECT_EQ(a.SIZE(), 1u);
    EXPECT_EQ(a.GETJSON(1)->JSONTYPE(), kJsonObject);
    EXPECT_TRUE(a.CLEAR());
    EXPECT_EQ(a.SIZE(), 0u);
}

TEST(AscanExact, Table) {
    // "a" sits at positions 2 and 7, so the start and count rules can be seen moving between the
    // two.
    std::vector<Value> mixed = {Value::text("ab"),
                                Value::text("a"),
                                Value::integer(1),
                                Value::floating(2.0, 1),
                                Value::date(rt::Date::fromYmd(2024, 1, 2)),
                                Value::logic(true),
                                Value::text("a")};
    // Rows give value, optional start, optional count and the expected 1-based position, 0 for not
    // found. "A" and "1" find nothing, 1.0 matches integer 1 at 3 and integer 2 matches 2.0 at 4.
    // Start 3 skips to the "a" at 7; count 2 from 3 stops at 4. A negative count scans backwards
    // from the end: -1 finds 7, and for "ab" at 1 a count of -6 stops at 2 while -7 reaches 1.
    struct Case {
        Value value;
        std::optional<int64_t> start, count;
        size_t expected;
    } cases[] = {
        {Value::text("a"), {}, {}, 2},
        {Value::text("A"), {}, {}, 0},
        {Value::floating(1.0, 0), {}, {}, 3},
        {Value::integer(2), {}, {}, 4},
        {Value::text("1"), {}, {}, 0},
        {Value::date(rt::Date::fromYmd(2024, 1, 2)), {}, {}, 5},
        {Value::logic(true), {}, {}, 6},
        {Value::text("a"), 3, {}, 7},
        {Value::text("a"), 3, 2, 0},
        {Value::text("a"), {}, -1, 7},
        {Value::text("ab"), {}, -6, 0},
        {Value::text("ab"), {}, -7, 1},
        {Value::text("a"), 9, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ASCANEXACT(mixed, c.value, c.start, c.count), c.expected)
            << (c.value.type() == rt::Type::Text ? c.value.asText() : "");
    // An empty list gives 0; a predicate finds the first element it accepts, the logical at 6, and
    // a list of plain strings is scanned by value, "a" at 2.
    EXPECT_EQ(ASCANEXACT(std::vector<Value>{}, Value::text("a")), 0u);
    EXPECT_EQ(ASCANEXACT(mixed, [](const Value& v) { return v.type() == rt::Type::Logic; }), 6u);
    EXPECT_EQ(ASCANEXACT(std::vector<std::string>{"ab", "a"}, "a"), 2u);
}

}  // namespace
}  // namespace zv::json
