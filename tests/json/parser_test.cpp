/*
 * Tests JSONPARSER end to end: loading from strings, files and memory, the exact error texts with
 * positions, the lenient dialect it accepts, how numbers and keys are stored, node identity and
 * sharing in parsed trees, the progress callback, replies taken as errors, reuse of one parser and
 * the work buffer's growth rule. The compact helper writes a parsed tree through a second parser,
 * so most checks compare whole trees as one text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "json/number_text.h"
#include "json/parse_document.h"
#include "runtime/runtime_error.h"

namespace zv::json {
namespace {

// Writes p's root through a fresh parser so the result depends only on the tree, not on p's buffer
// or settings; false gives the compact form without spaces or line breaks.
std::string compact(JSONPARSER& p) {
    JSONPARSER w;
    w.ROOTJSON(p.ROOTJSON());
    return w.SAVETOSTRING(false);
}

TEST(JsonParser, ErrorMessagesWithPositions) {
    // Depth 513 is one past the 512-level limit. For arrays the error falls at offset 512, the
    // 513th '['; each "{\"k\":" is 5 bytes, so the 513th '{' is at 512*5 = 2560 and the text is
    // 513*5+1+513 = 3079 bytes.
    const std::string deep513 = std::string(513, '[') + std::string(513, ']');
    const std::string deepObject = [] {
        std::string t;
        for (int i = 0; i < 513; ++i) t += "{\"k\":";
        return t + "1" + std::string(513, '}');
    }();
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Parse() - Error: Empty buffer. Position = 0/0"},
        {"   ", "Parse() - Error: No JSON object/array found. Position = 3/3"},
        {"x", "Parse() - Error: Expected '{' or '['. Position = 0/1"},
        {" \"a\"", "Parse() - Error: Expected '{' or '['. Position = 1/4"},
        {"{", "ParseObject() - Error: Nothing there. Position = 1/1"},
        {"{\"a\":1,  ", "ParseObject() - Error: Nothing there. Position = 7/9"},
        {"{\"a\":1,}", "ParseObject() - Error: End of object '}' not allowed. Position = 7/8"},
        {"{\"\":1}", "ParseObject() - Error: Empty key. Position = 3/6"},
        {"{\"abc", "ParseObject() - Error: Empty key. Position = 5/5"},
        {"{\"a\" 1}", "ParseObject() - Error: No colon ':' found for key 'a'. Position = 5/7"},
        {"{\"a\"", "ParseObject() - Error: No colon ':' found for key 'a'. Position = 4/4"},
        {"{\"a\":tru}",
         "ParseObject() - Error: Invalid value = 'tru' for key = 'a'. Position = 5/9"},
        {"{\"a\":}", "ParseObject() - Error: Invalid value = '' for key = 'a'. Position = 5/6"},
        {"{\"a\":+5}", "ParseObject() - Error: Invalid value = '+5' for key = 'a'. Position = 5/8"},
        {"{\"a\":nullx}",
         "ParseObject() - Error: Invalid value = 'nullx' for key = 'a'. Position = 5/11"},
        {"{\"a\":1e999}",
         "ParseObject() - Error: Invalid value = '1e999' for key = 'a'. Position = 5/11"},
        {"{\"a\":1", "ParseObject() - Error: Expected ',' or '}' after key = 'a'. Position = 6/6"},
        {"{\"a\":1 \"b\":2}",
         "ParseObject() - Error: Expected ',' or '}' after key = 'a'. Position = 7/13"},
        {"{\"a\":[1]]",
         "ParseObject() - Error: Expected ',' or '}' after key = 'a'. Position = 8/9"},
        {"{a:1}",
         "ParseObject() - Error: Expected a key - string enclosed by double quotes. Position = "
         "1/5"},
        {"[", "ParseArray() - Error: Nothing there. Position = 1/1"},
        {"[1,", "ParseArray() - Error: Nothing there. Position = 3/3"},
        {"[1,]", "ParseArray() - Error: End of array ']' not allowed. Position = 3/4"},
        {"[tru]", "ParseArray() - Error: Invalid value = 'tru'. Position = 1/5"},
        {"[.5]", "ParseArray() - Error: Invalid value = '.5'. Position = 1/4"},
        {"[True]", "ParseArray() - Error: Invalid value = 'True'. Position = 1/6"},
        {"[1 2]", "ParseArray() - Error: Expected ',' or ']'. Position = 3/5"},
        {"[1", "ParseArray() - Error: Expected ',' or ']'. Position = 2/2"},
        {"{\"a\":\"xyz", "ParseString() - Error: No closing double quote found. Position = 5/9"},
        {"[\"x\\", "ParseString() - Error: No closing double quote found. Position = 1/4"},
        {"[\"\\u00", "ParseString() - Error: No closing double quote found. Position = 1/6"},
        {deep513, "ParseArray() - Error: Nesting deeper than 512 levels. Position = 512/1026"},
        {deepObject, "ParseObject() - Error: Nesting deeper than 512 levels. Position = 2560/3079"},
    };
    for (const auto& c : cases) {
        JSONPARSER p;
        EXPECT_FALSE(p.LOADFROMSTRING(c.text)) << c.text.substr(0, 40);
        EXPECT_EQ(p.CERRMSG, "JSONParser:" + c.message) << c.text.substr(0, 40);
        // Even a failed load leaves a root of object or array kind, never a null or a scalar.
        const int32_t type = p.ROOTJSON()->JSONTYPE();
        EXPECT_TRUE(type == kJsonObject || type == kJsonArray);
    }
}

// The single steps report the messages that a whole document can never reach, because the
// document parser always starts them on their bracket or quote.
TEST(JsonParser, StepMessagesAtAnOffset) {
    // The step functions take a start offset and return where they stopped; on a wrong opening
    // they report the given offset and return the text's length (5, 2 and 3 here).
    std::string error;
    JSONOBJECT o;
    EXPECT_EQ(detail::parseObjectAt("  [1]", 2, o, error), 5u);
    EXPECT_EQ(error,
              "JSONParser:ParseObject() - Error: Could not find starting '{'. Position = 2/5");
    JSONARRAY a;
    EXPECT_EQ(detail::parseArrayAt("{}", 0, a, error), 2u);
    EXPECT_EQ(error,
              "JSONParser:ParseArray() - Error: Could not find starting '['. Position = 0/2");
    std::string out;
    EXPECT_EQ(detail::parseStringAt("abc", 1, out, error), 3u);
    EXPECT_EQ(error,
              "JSONParser:ParseString() - Error: No opening double quote found. Position = 1/3");
    // On success the returned offset is just past the closing quote (5 in x"ab"y), and error, set
    // by the call before, is reset to empty.
    EXPECT_EQ(detail::parseStringAt("x\"ab\"y", 1, out, error), 5u);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(error, "");
    // The object is searched from the offset on.
    EXPECT_EQ(detail::parseObjectAt("xx{\"k\":1}", 0, o, error), 9u);
    EXPECT_EQ(o.GETLONGINT("k"), 1);
}

// Leading whitespace and NUL bytes are skipped, anything after the first complete root is ignored,
// numbers follow the text-to-number rule (leading zeros, hex, trailing letters cut off, a lone "-"
// as 0), string values lose their outer spaces while keys keep them, and duplicate keys are kept
// in order.
TEST(JsonParser, AcceptedDialect) {
    struct Case {
        std::string text;
        std::string compact;  // the tree written back compact
    } cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {" \t\r\n{ }", "{}"},
        {std::string("\0{\0}", 4), "{}"},
        {"{\"a\":1} trailing {garbage", "{\"a\":1}"},
        {"[1][2]", "[1]"},
        {"[null,true,false]", "[null,true,false]"},
        {"[1.50,1e3,-7,007,12abc,0,-0,1.5e-3,0x1F]", "[1.50,1000,-7,7,12,0,0,0.0015,31]"},
        {"[2147483647,-2147483648,3000000000]", "[2147483647,-2147483648,3000000000]"},
        {"[-]", "[0]"},
        {"{\" k \":\"  v  \"}", "{\" k \":\"v\"}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},
        {"[\"\\b\\f\\n\\r\\t\\\"\\/\"]", "[\"\\b\\f\\n\\r\\t\\\"/\"]"},
        {"[\"a\\u00e9b\",\"a\\u20acb\",\"a\\xb\",\"\\u0041\\u004a\"]",
         "[\"a\\u00E9b\",\"a b\",\"a b\",\"AJ\"]"},
        {"[\"\\u12\\\"]\"]", "[\"\\u0012]\"]"},  // the four bytes after \u are consumed
        {"[1\"x\"]", "[1]"},  // a bare token runs to a delimiter; the rule reads its number
        {"{\"a\"\n:\n[\n{\n}\n]\n}", "{\"a\":[{}]}"},
    };
    // Success must also leave CERRMSG empty, not only return true.
    for (const auto& c : cases) {
        JSONPARSER p;
        EXPECT_TRUE(p.LOADFROMSTRING(c.text)) << c.text << ": " << p.CERRMSG;
        EXPECT_EQ(p.CERRMSG, "");
        EXPECT_EQ(compact(p), c.compact) << c.text;
    }
}

TEST(JsonParser, ValueKindsAndStoredText) {
    JSONPARSER p;
    ASSERT_TRUE(
        p.LOADFROMSTRING("{\"f\":1.50,\"e\":1e3,\"i\":-7,\"z\":007,\"t\":12abc,\"big\":3000000000,"
                         "\"s\":\"x\\\\y\",\"u\":\"\\u00e9\",\"n\":null}"));
    auto o = p.ROOTJSON()->VALASOBJECT();
    struct Case {
        const char* key;
        int32_t type;
        std::string text;
    } cases[] = {
        {"f", kJsonFloat, "1.50"},       {"e", kJsonFloat, "1000"},
        {"i", kJsonInteger, "-7"},       {"z", kJsonInteger, "7"},
        {"t", kJsonInteger, "12"},       {"big", kJsonFloat, "3000000000"},
        {"s", kJsonString, "x\\u005Cy"}, {"u", kJsonString, "\xE9"},
        {"n", kJsonNull, "null"},
    };
    for (const auto& c : cases) {
        auto node = o->GETJSONVALUE(c.key);
        ASSERT_NE(node, nullptr) << c.key;
        EXPECT_EQ(node->JSONTYPE(), c.type) << c.key;
        EXPECT_EQ(node->VALASSTRING(), c.text) << c.key;
    }
    EXPECT_EQ(o->GETDWORD("big"), 3000000000u);
}

// Common numbers are read in one pass; every token must still give exactly what the
// text-to-number rule gives (value to the bit, kind and decimal places), on both sides of the
// one-pass limits (9-digit integers, 15-digit decimals).
TEST(JsonParser, NumbersMatchTheTextToNumberRule) {
    // Tokens straddle the one-pass limits: 999999999 and 1234567890 around nine integer digits, 15
    // and 16 significant digits for decimals, plus -0.0, hex, exponents, trailing letters and a
    // bare trailing point.
    const char* const tokens[] = {
        "0",           "-0",          "7",           "-7",          "999999999",
        "-999999999",  "1234567890",  "2147483647",  "-2147483648", "2147483648",
        "0.1",         "-0.50",       "-0.0",        "11.00",       "34998455.88",
        "0.000000000000001",          "123456789.012345",           "1234567890.123456",
        "9999999999999999.5",         "1.5e3",       "1E-2",        "0x1F",        "12abc",
        "1.",          "007.50"};
    for (const char* token : tokens) {
        JSONPARSER p;
        ASSERT_TRUE(p.LOADFROMSTRING(std::string("[") + token + "]")) << token << p.CERRMSG;
        const NodeRef node = p.ROOTJSON()->VALASARRAY()->GETJSON(1);
        const NumberText rule = readNumber(token);
        // Hex tokens are excluded from the float test because hex digits can include e or E.
        const bool floatToken = !rule.hex && std::string_view(token).find_first_of(".eE") !=
                                                 std::string_view::npos;
        // Integers are the non-float tokens inside the signed 32-bit range; 2147483648 falls
        // outside and must be stored as a float.
        const bool integer = !floatToken && rule.value >= INT32_MIN && rule.value <= INT32_MAX;
        EXPECT_EQ(node->JSONTYPE(), integer ? kJsonInteger : kJsonFloat) << token;
        // Comparing bit patterns tells -0.0 from 0 and catches any rounding difference between the
        // one-pass read and the rule.
        const double stored =
            integer ? node->VALASLONGINT() : node->VALASUSUAL().asDouble();  // -0.0 kept
        EXPECT_EQ(std::bit_cast<uint64_t>(stored), std::bit_cast<uint64_t>(rule.value)) << token;
        // Integers report 0 decimal places; floats must match the rule's count, e.g. 2 for -0.50.
        EXPECT_EQ(node->floatDecimals(), floatToken ? rule.decimals : 0) << token;
    }
}

// Keys are read from the text when plain and decoded when escaped; a decoded key must not be
// overwritten by the keys of a nested object read after it.
TEST(JsonParser, PlainLongAndEscapedKeys) {
    // The first key decodes to kA"q and its value is a nested object whose keys are read after it;
    // the checks show the decoded key survives that. "exactly15bytes!" sits on the 15-byte inline
    // limit.
    JSONPARSER p;
    ASSERT_TRUE(p.LOADFROMSTRING(
        R"({"k\u0041\"q":{"inner\tkey":1,"a_key_longer_than_fifteen":2},"exactly15bytes!":3})"));
    auto root = p.ROOTJSON()->VALASOBJECT();
    EXPECT_EQ(root->ALLKEYS(), (std::vector<std::string>{"kA\"q", "exactly15bytes!"}));
    auto inner = root->GETJSONOBJECT("kA\"q");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->ALLKEYS(),
              (std::vector<std::string>{"inner\tkey", "a_key_longer_than_fifteen"}));
    EXPECT_EQ(inner->GETLONGINT("a_key_longer_than_fifteen"), 2);
    EXPECT_EQ(root->GETLONGINT("exactly15bytes!"), 3);
    EXPECT_EQ(compact(p),
              R"({"kA\"q":{"inner\tkey":1,"a_key_longer_than_fifteen":2},"exactly15bytes!":3})");

    // The message names the last key read, here the plain "y" after a nested object; offset 25 is
    // the opening quote of "z" in the 31-byte text.
    EXPECT_FALSE(p.LOADFROMSTRING(R"({"k\u0042":{"x":1},"y":2 "z":3})"));
    EXPECT_EQ(
        p.CERRMSG,
        "JSONParser:ParseObject() - Error: Expected ',' or '}' after key = 'y'. Position = 25/31");
    // After the nested object the message names the outer key decoded, kB, at offset 19 where the
    // stray x stands.
    EXPECT_FALSE(p.LOADFROMSTRING(R"({"k\u0042":{"x":1} x})"));
    EXPECT_EQ(
        p.CERRMSG,
        "JSONParser:ParseObject() - Error: Expected ',' or '}' after key = 'kB'. Position = 19/21");
}

// Sibling objects with the same keys share one key list: a change to one object's keys must not
// reach the others, and objects whose keys only begin like a sibling's keep their own.
TEST(JsonParser, SiblingsWithEqualKeysStayIndependent) {
    // Objects 1, 2, 3 and 7 read the same keys in the same order; 4 has only the first, 5 one
    // more, 6 the reverse order. firstKeys is taken before any change and must stay {k, m}.
    JSONPARSER p;
    ASSERT_TRUE(p.LOADFROMSTRING(R"([{"k":1,"m":2},{"k":3,"m":4},{"k":5,"m":6},{"k":7},)"
                                 R"({"k":8,"m":9,"n":10},{"m":11,"k":12},{"k":13,"m":14}])"));
    auto list = p.ROOTJSON()->VALASARRAY();
    ASSERT_EQ(list->SIZE(), 7u);
    auto item = [&](uint32_t i) { return list->GETJSON(i)->VALASOBJECT(); };
    const std::vector<std::string>& firstKeys = item(1)->ALLKEYS();

    // Each change goes to a different sibling; the checks below show it reaches only that one.
    item(2)->ADD("z", rt::Value::integer(1));
    EXPECT_TRUE(item(3)->REMOVE("k"));
    item(7)->CLEAR();
    using Keys = std::vector<std::string>;
    EXPECT_EQ(firstKeys, (Keys{"k", "m"}));
    EXPECT_EQ(item(2)->ALLKEYS(), (Keys{"k", "m", "z"}));
    EXPECT_EQ(item(3)->ALLKEYS(), (Keys{"m"}));
    EXPECT_EQ(item(4)->ALLKEYS(), (Keys{"k"}));
    EXPECT_EQ(item(5)->ALLKEYS(), (Keys{"k", "m", "n"}));
    EXPECT_EQ(item(6)->ALLKEYS(), (Keys{"m", "k"}));
    EXPECT_EQ(item(7)->SIZE(), 0u);
    EXPECT_EQ(item(1)->GETLONGINT("m"), 2);
    EXPECT_EQ(item(6)->GETLONGINT("k"), 12);
    EXPECT_EQ(compact(p), R"([{"k":1,"m":2},{"k":3,"m":4,"z":1},{"m":6},{"k":7},)"
                          R"({"k":8,"m":9,"n":10},{"m":11,"k":12},{}])");

    // A key read like its sibling's but left without a value is not a member.
    EXPECT_FALSE(p.LOADFROMSTRING(R"([{"a":1,"b":2},{"a":3,"b":)"));
    // The second object read "a" and then the key "b" with no value, so it holds only "a"; the
    // first object is complete.
    auto partial = p.ROOTJSON()->VALASARRAY();
    ASSERT_EQ(partial->SIZE(), 2u);
    EXPECT_EQ(partial->GETJSON(2)->VALASOBJECT()->ALLKEYS(), (Keys{"a"}));
    // The error names "b", the second object's last key, at offset 28, the quote of "c".
    EXPECT_FALSE(p.LOADFROMSTRING(R"([{"a":1,"b":2},{"a":3,"b":4 "c":5}])"));
    EXPECT_EQ(p.CERRMSG,
              "JSONParser:ParseObject() - Error: Expected ',' or '}' after key = 'b'. "
              "Position = 28/35");
}

// Parsed values are held in place until a caller asks for a node; from then on that node is the
// member: asked again it is the same node, and writes through it are what the tree holds.
TEST(JsonParser, NodesOfParsedValuesAreStable) {
    JSONPARSER p;
    // Both "a" members are kept; by key, by position 1 and through ALLVALUESFORKEY the first must
    // give one and the same node, and writes through it show in the saved text.
    ASSERT_TRUE(p.LOADFROMSTRING("{\"a\":1,\"a\":\"x\",\"b\":[2,{\"c\":null}]}"));
    auto o = p.ROOTJSON()->VALASOBJECT();
    NodeRef a = o->GETJSONVALUE("a");
    EXPECT_EQ(o->GETJSONVALUE(1), a);
    EXPECT_EQ(o->ALLVALUESFORKEY("a")[0], a);
    a->VALASLONGINT(5);
    EXPECT_EQ(o->GETLONGINT("a"), 5);
    auto b = o->GETJSONARRAY("b");
    NodeRef item = b->GETJSON(1);
    EXPECT_EQ(b->GETJSON(1), item);
    item->VALASSTRING("two");
    NodeRef c = b->GETJSON(2)->VALASOBJECT()->GETJSONVALUE("c");
    c->VALASLOGIC(true);
    EXPECT_EQ(p.SAVETOSTRING(false), "{\"a\":5,\"a\":\"x\",\"b\":[\"two\",{\"c\":true}]}");
    // A node outlives the tree it was taken from.
    p.LOADFROMSTRING("[]");
    // Dropping o and b releases this test's handles on the old containers; item and c must still
    // read what was written into them.
    o.reset();
    b.reset();
    EXPECT_EQ(item->VALASSTRING(), "two");
    EXPECT_TRUE(c->VALASLOGIC());
}

// Parsed values are held in a compact form (texts up to 22 bytes inline); every kind reads,
// copies, moves and writes back as it was read, and find() gives a stable node.
TEST(JsonParser, InPlaceValuesOfEveryKind) {
    // t22 is 22 bytes, the inline limit named above, and t23 one more, so both text forms are
    // read; the array holds one value of each kind.
    const std::string text =
        R"({"t22":"abcdefghijklmnopqrstuv","t23":"abcdefghijklmnopqrstuvw","e":"",)"
        R"("i":-7,"f":1.50,"l":true,"n":null,"o":{"k":"v"},"a":[1,"x",2.0,false,null,[],{}]})";
    JSONPARSER p;
    ASSERT_TRUE(p.LOADFROMSTRING(text));
    auto o = p.ROOTJSON()->VALASOBJECT();
    EXPECT_EQ(o->GETSTRING("t22"), "abcdefghijklmnopqrstuv");
    EXPECT_EQ(o->GETSTRING("t23"), "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(o->GETSTRING("e"), "");
    EXPECT_EQ(o->GETLONGINT("i"), -7);
    EXPECT_EQ(o->GETSTRING("f"), "1.50");
    EXPECT_TRUE(o->GETLOGIC("l"));
    EXPECT_EQ(o->find("n")->JSONTYPE(), kJsonNull);
    EXPECT_EQ(o->GETJSONOBJECT("o")->GETSTRING("k"), "v");
    EXPECT_EQ(o->GETJSONARRAY("a")->SIZE(), 7u);

    JSONOBJECT copy = *o;  // in-place values are copied, containers shared
    // find returns a plain pointer to the member; asked twice it gives the same address, and after
    // the write through GETJSONVALUE it reads the new text while copy keeps the old one.
    const JSONVALUE* t23 = o->find("t23");
    EXPECT_EQ(o->find("t23"), t23);
    o->GETJSONVALUE("t23")->VALASSTRING("changed");
    EXPECT_EQ(copy.GETSTRING("t23"), "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(*t23->storedText(), "changed");
    EXPECT_TRUE(o->REMOVE("t22"));  // later members move down
    // With "t22" gone, position 1 is now the changed "t23".
    EXPECT_EQ(o->GETSTRING(1), "changed");

    // copy wrapped as the root of a fresh parser must write back byte for byte as the loaded text,
    // with 1.50 and 2.0 keeping their decimals.
    JSONPARSER w;
    auto root = std::make_shared<JSONVALUE>();
    root->VALASOBJECT(std::make_shared<JSONOBJECT>(copy));
    w.ROOTJSON(root);
    EXPECT_EQ(w.SAVETOSTRING(false), text);
    auto a = copy.GETJSONARRAY("a");
    // After REMOVE of position 1, "x" moves to 1 and 2.0 to 2, still with one decimal place.
    EXPECT_TRUE(a->REMOVE(1));
    EXPECT_EQ(a->at(1)->VALASSTRING(), "x");
    EXPECT_EQ(a->at(2)->floatDecimals(), 1);
}

// The error hits inside the unterminated string; everything read before it stays in the tree,
// including the third array element, an object whose "c" holds an empty string.
TEST(JsonParser, PartialTreeKeptAfterError) {
    JSONPARSER p;
    EXPECT_FALSE(p.LOADFROMSTRING("{\"a\":1,\"b\":[1,2,{\"c\":\"open"));
    auto o = p.ROOTJSON()->VALASOBJECT();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GETLONGINT("a"), 1);
    auto b = o->GETJSONARRAY("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->SIZE(), 3u);
    auto c = b->GETJSON(3)->VALASOBJECT();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GETSTRING("c"), "");  // the unterminated string is kept empty
}

// A long parse calls the progress callback about every kProgressBytes of text (a window's
// events run there); a short one does not call it, and without one the parse is the same.
TEST(JsonParser, ProgressDuringALongParse) {
    // Each element {"k":"0123456789"}, is 19 bytes, and the loop stops once the text reaches
    // 3*kProgressBytes+1000, so a call about every kProgressBytes gives 3 calls.
    std::string text = "[";
    while (text.size() < 3 * JSONPARSER::kProgressBytes + 1000) text += "{\"k\":\"0123456789\"},";
    text.back() = ']';
    JSONPARSER p;
    int calls = 0;
    p.progress = [&] { ++calls; };
    ASSERT_TRUE(p.LOADFROMSTRING(text));
    EXPECT_EQ(calls, 3);
    // A short text makes no call, so the count stays 3.
    ASSERT_TRUE(p.LOADFROMSTRING("[1,2,3]"));
    EXPECT_EQ(calls, 3);

    p.progress = nullptr;
    ASSERT_TRUE(p.LOADFROMSTRING(text));
    // The leading '[' plus 19 bytes per element, the last comma turned into ']', gives (size-1)/19
    // elements.
    EXPECT_EQ(p.ROOTJSON()->VALASARRAY()->SIZE(), (text.size() - 1) / 19);
}

// A reply starting with "error" in any letter case is not parsed: it becomes CERRMSG as it stands
// and the previous root stays. "Erro" is too short and fails as ordinary input.
TEST(JsonParser, ErrorRepliesAreNotParsed) {
    JSONPARSER p;
    ASSERT_TRUE(p.LOADFROMSTRING("[1]"));
    const NodeRef before = p.ROOTJSON();
    for (std::string reply : {"Error: database locked", "ERROR", "error{\"a\":1}", "eRrOr 42"}) {
        EXPECT_FALSE(p.LOADFROMSTRING(reply));
        EXPECT_EQ(p.CERRMSG, reply);
        EXPECT_EQ(p.ROOTJSON(), before);
    }
    EXPECT_FALSE(p.LOADFROMSTRING("Erro"));
    EXPECT_EQ(p.CERRMSG, "JSONParser:Parse() - Error: Expected '{' or '['. Position = 0/4");

    // A text handed over is parsed (or taken as the error) the same way, and let go.
    std::string reply = "{\"a\":[1,2]}";
    // An rvalue is moved into the parser's buffer, leaving the caller's string empty.
    EXPECT_TRUE(p.LOADFROMSTRING(std::move(reply)));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(p.buffer(), "{\"a\":[1,2]}");
    EXPECT_EQ(p.ROOTJSON()->VALASOBJECT()->GETJSONARRAY("a")->SIZE(), 2u);
    std::string error = "ERROR: no data set";
    EXPECT_FALSE(p.LOADFROMSTRING(std::move(error)));
    EXPECT_EQ(p.CERRMSG, "ERROR: no data set");
}

// A failed load sets CERRMSG and the next success clears it; a root held from an earlier load
// keeps its tree. A root of non-container kind is replaced by an empty object, and
// INITROOTJSON(true) makes the root an array.
TEST(JsonParser, ReuseKeepsOldRootsAndClearsMessage) {
    JSONPARSER p;
    ASSERT_TRUE(p.LOADFROMSTRING("{\"a\":1}"));
    NodeRef first = p.ROOTJSON();
    EXPECT_FALSE(p.LOADFROMSTRING("{"));
    EXPECT_FALSE(p.CERRMSG.empty());
    ASSERT_TRUE(p.LOADFROMSTRING("[2]"));
    EXPECT_EQ(p.CERRMSG, "");
    EXPECT_EQ(first->VALASOBJECT()->GETLONGINT("a"), 1);
    EXPECT_EQ(p.ROOTJSON()->VALASARRAY()->GETJSON(1)->VALASLONGINT(), 2);

    p.ROOTJSON(std::make_shared<JSONVALUE>(rt::Value::integer(3)));
    EXPECT_EQ(p.ROOTJSON()->JSONTYPE(), kJsonObject);
    EXPECT_EQ(p.ROOTJSON()->VALASOBJECT()->SIZE(), 0u);
    p.INITROOTJSON(true);
    EXPECT_EQ(p.ROOTJSON()->JSONTYPE(), kJsonArray);
}

// Capacity starts at 65536 and doubles up to 1048576; beyond that it grows in 1048576-byte steps,
// so 2097153 bytes takes 3145728 and 5000000 takes 5242880. buffer() holds exactly the text's
// size.
TEST(JsonParser, BufferGrowthRule) {
    struct Case {
        size_t size;
        uint32_t capacity;
    } cases[] = {
        {10, 65536},        {65536, 65536},     {65537, 131072},    {200000, 262144},
        {1048576, 1048576}, {1048577, 2097152}, {2097153, 3145728}, {5000000, 5242880},
    };
    for (const auto& c : cases) {
        JSONPARSER p;
        std::string text = "[" + std::string(c.size - 1, ' ');
        p.LOADFROMSTRING(text);
        EXPECT_EQ(p.capacity(), c.capacity) << c.size;
        EXPECT_EQ(p.buffer().size(), c.size);
    }
    // The capacity never shrinks while the parser lives.
    JSONPARSER p;
    // The 200001-byte text raises capacity to 262144, and the short load after it keeps that.
    p.LOADFROMSTRING("[" + std::string(199999, ' ') + "]");
    p.LOADFROMSTRING("[]");
    EXPECT_EQ(p.capacity(), 262144u);

    // After release, expand(10) gives the starting 65536 again, and a request of 2^33 bytes
    // throws.
    WorkBuffer b;
    b.release();
    b.expand(10);
    EXPECT_EQ(b.capacity(), 65536u);
    EXPECT_THROW(b.expand(uint64_t(1) << 33), rt::RuntimeError);
}

// A missing file, an empty file and a directory all fail without touching CERRMSG, so "before"
// survives; only a file read and then failing to parse sets the message. The process id in the
// directory name keeps concurrent runs apart.
TEST(JsonParser, LoadFromFile) {
    auto dir =
        std::filesystem::temp_directory_path() / ("zv_json_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    JSONPARSER p;
    p.CERRMSG = "before";
    EXPECT_FALSE(p.LOADFROMFILE((dir / "missing.json").string()));
    EXPECT_FALSE(p.LOADFROMFILE(write("empty.json", "")));
    EXPECT_FALSE(p.LOADFROMFILE(dir.string()));
    EXPECT_EQ(p.CERRMSG, "before");
    EXPECT_TRUE(p.LOADFROMFILE(write("ok.json", "{\"a\":[1,2]}")));
    EXPECT_EQ(p.ROOTJSON()->VALASOBJECT()->GETJSONARRAY("a")->SIZE(), 2u);
    EXPECT_FALSE(p.LOADFROMFILE(write("bad.json", "{\"a\"")));
    EXPECT_EQ(p.CERRMSG,
              "JSONParser:ParseObject() - Error: No colon ':' found for key 'a'. Position = 4/4");
    std::filesystem::remove_all(dir);
}

// The bytes are copied: overwriting the source afterwards changes neither the tree nor buffer().
TEST(JsonParser, LoadFromMemoryCopies) {
    std::string text = "{\"a\":\"b\"}";
    JSONPARSER p;
    ASSERT_TRUE(p.LOADFROMMEMORY(text.data(), text.size()));
    text.assign(text.size(), 'x');
    EXPECT_EQ(p.ROOTJSON()->VALASOBJECT()->GETSTRING("a"), "b");
    EXPECT_EQ(p.buffer(), "{\"a\":\"b\"}");
}

}  // namespace
}  // namespace zv::json
