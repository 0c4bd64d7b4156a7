/*
 * Checks how JSONPARSER writes a tree back to text. The laid-out form uses four-space indents, a
 * space on each side of the colon and CR LF line ends; the compact form has no spaces at all. It
 * also covers string escaping with and without LESCAPESLASHESONOUTPUT, scalars under changed
 * regional settings, growth of the write buffer, saving to a file, and the nesting limit. Trees
 * are either built directly and set as the root through ROOTJSON, or read with LOADFROMSTRING.
 * Most cases read the written text back to confirm that nothing is lost.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "runtime/settings.h"

namespace zv::json {
namespace {

using rt::Value;

// A parser whose root is `object`.
std::unique_ptr<JSONPARSER> writerFor(std::shared_ptr<JSONOBJECT> object) {
    auto p = std::make_unique<JSONPARSER>();
    p->ROOTJSON(std::make_shared<JSONVALUE>(Value::object(std::move(object))));
    return p;
}

std::shared_ptr<JSONOBJECT> sampleObject() {
    auto o = std::make_shared<JSONOBJECT>();
    o->ADD("a", Value::integer(1));
    auto b = std::make_shared<JSONOBJECT>();
    b->ADD("c", Value::logic(true));
    o->ADD("b", b);
    return o;
}

TEST(JsonWriter, LaidOutAndCompactForms) {
    auto p = writerFor(sampleObject());
    // Every laid-out line ends in CR LF, including the line with the closing brace.
    EXPECT_EQ(p->SAVETOSTRING(true),
              "{\r\n"
              "    \"a\" : 1,\r\n"
              "    \"b\" : {\r\n"
              "        \"c\" : true\r\n"
              "    }\r\n"
              "}\r\n");
    const std::string compact = p->SAVETOSTRING(false);
    EXPECT_EQ(compact, "{\"a\":1,\"b\":{\"c\":true}}");
    EXPECT_EQ(compact.size(), 22u);
    // The compact text also stays in the parser's buffer() after SAVETOSTRING returns.
    EXPECT_EQ(p->buffer(), compact);
}

// An empty container lays out with its closing bracket on its own line, at the container's indent.
// Each laid-out text must parse back to the compact form it came from.
TEST(JsonWriter, ContainersLayout) {
    struct Case {
        std::string json;
        std::string laidOut;
    } cases[] = {
        {"{}", "{\r\n}\r\n"},
        {"[]", "[\r\n]\r\n"},
        {"{\"e\":{}}", "{\r\n    \"e\" : {\r\n    }\r\n}\r\n"},
        {"[[],[1,\"x\"]]",
         "[\r\n    [\r\n    ],\r\n    [\r\n        1,\r\n        \"x\"\r\n    ]\r\n]\r\n"},
        {"{\"a\":[{\"b\":null}]}",
         "{\r\n    \"a\" : [\r\n        {\r\n            \"b\" : null\r\n        }\r\n    "
         "]\r\n}\r\n"},
    };
    for (const auto& c : cases) {
        JSONPARSER p;
        ASSERT_TRUE(p.LOADFROMSTRING(c.json)) << p.CERRMSG;
        EXPECT_EQ(p.SAVETOSTRING(true), c.laidOut) << c.json;
        EXPECT_EQ(p.SAVETOSTRING(false), c.json);
        // The laid-out text reads back to the same tree.
        JSONPARSER back;
        ASSERT_TRUE(back.LOADFROMSTRING(c.laidOut));
        EXPECT_EQ(back.SAVETOSTRING(false), c.json);
    }
}

TEST(JsonWriter, EscapesAndSlashOption) {
    auto direct = [](const std::string& t) {
        auto n = std::make_shared<JSONVALUE>();
        n->VALASSTRING(t);
        return n;
    };
    struct Case {
        NodeRef node;
        const char* off;
        const char* on;
    } cases[] = {
        {direct("q\"t\tx\xE9"), "\"q\\\"t\\tx\\u00E9\"", "\"q\\\"t\\tx\\u00E9\""},
        {direct("\b\f\n\r"), "\"\\b\\f\\n\\r\"", "\"\\b\\f\\n\\r\""},
        {direct(std::string("\x01\x1F\x7F\x80\xFF\0", 6)),
         "\"\\u0001\\u001F\\u007F\\u0080\\u00FF\\u0000\"",
         "\"\\u0001\\u001F\\u007F\\u0080\\u00FF\\u0000\""},
        {direct("a\\b"), "\"a\\b\"", "\"a\\\\b\""},
        {direct("a/b"), "\"a/b\"", "\"a\\/b\""},
        {direct("~ plain 09AZaz"), "\"~ plain 09AZaz\"", "\"~ plain 09AZaz\""},
    };
    for (const auto& c : cases) {
        JSONPARSER p;
        auto arr = std::make_shared<JSONARRAY>();
        arr->ADD(c.node);
        p.ROOTJSON(std::make_shared<JSONVALUE>(Value::object(arr)));
        EXPECT_EQ(p.SAVETOSTRING(false), std::string("[") + c.off + "]");
        // GETQUOTEDJSONSTRING gives the same quoted text the writer produces for the stored string
        // while the option is still off.
        EXPECT_EQ(p.GETQUOTEDJSONSTRING(*c.node->storedText()), c.off);
        p.LESCAPESLASHESONOUTPUT = true;
        EXPECT_EQ(p.SAVETOSTRING(false), std::string("[") + c.on + "]");
    }
    // A backslash stored through ADD is the six characters \u005C: passed through with the
    // option off (reads back as a backslash), its backslash doubled with the option on.
    auto o = std::make_shared<JSONOBJECT>();
    o->ADD("p", "C:\\data");
    auto p = writerFor(o);
    const std::string off = p->SAVETOSTRING(false);
    EXPECT_EQ(off, "{\"p\":\"C:\\u005Cdata\"}");
    JSONPARSER back;
    ASSERT_TRUE(back.LOADFROMSTRING(off));
    EXPECT_EQ(back.ROOTJSON()->VALASOBJECT()->GETSTRING("p"), "C:\\u005Cdata");
    p->LESCAPESLASHESONOUTPUT = true;
    EXPECT_EQ(p->SAVETOSTRING(false), "{\"p\":\"C:\\\\u005Cdata\"}");
}

// With a comma separator and fixed digits set, a float still keeps its decimals with a point, a
// zero float prints as 0, a date writes ISO text in quotes, and the smallest 32-bit integer keeps
// its sign.
TEST(JsonWriter, ScalarsWhateverTheRegionalSettings) {
    rt::Settings saved = rt::settings();
    rt::settings().decimalSep = ',';
    rt::settings().fixedDigits = true;
    auto o = std::make_shared<JSONOBJECT>();
    o->ADD("f", Value::floating(1.5, 2));
    o->ADD("z", Value::floating(0.0, 2));
    o->ADD("n", Value());
    o->ADD("d", Value::date(rt::Date::fromYmd(2024, 3, 5)));
    o->ADD("i", Value::integer(-2147483647 - 1));
    o->ADD("l", Value::logic(false));
    const std::string out = writerFor(o)->SAVETOSTRING(false);
    rt::settings() = saved;
    EXPECT_EQ(out,
              "{\"f\":1.50,\"z\":0,\"n\":null,\"d\":\"2024-03-05\",\"i\":-2147483648,\"l\":false}");
}

// The buffer starts at 65536 bytes. Writing over 300000 bytes leaves it at 524288, which is 65536
// doubled three times, and the whole array still reads back, last item included.
TEST(JsonWriter, GrowsBufferAndStaysComplete) {
    auto arr = std::make_shared<JSONARRAY>();
    for (int i = 0; i < 20000; ++i) arr->ADD(Value::text("item number " + std::to_string(i)));
    JSONPARSER p;
    p.ROOTJSON(std::make_shared<JSONVALUE>(Value::object(arr)));
    EXPECT_EQ(p.capacity(), 65536u);
    const std::string out = p.SAVETOSTRING(false);
    EXPECT_GT(out.size(), 300000u);
    EXPECT_EQ(p.capacity(), 524288u);
    JSONPARSER back;
    ASSERT_TRUE(back.LOADFROMSTRING(out));
    auto read = back.ROOTJSON()->VALASARRAY();
    ASSERT_EQ(read->SIZE(), 20000u);
    EXPECT_EQ(read->GETJSON(20000)->VALASSTRING(), "item number 19999");
}

// A longer existing file is replaced whole, so no old bytes remain after the shorter new text. A
// parser with no tree writes an empty object. An unwritable path gives false rather than throwing.
TEST(JsonWriter, SaveToFile) {
    auto dir =
        std::filesystem::temp_directory_path() / ("zv_json_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = (dir / "out.json").string();
    { std::ofstream(file) << "old content that is longer than the new one"; }
    JSONPARSER p;
    EXPECT_TRUE(p.SAVETOFILE(file, true));
    std::stringstream read;
    read << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(read.str(), "{\r\n}\r\n");
    EXPECT_FALSE(p.SAVETOFILE((dir / "no" / "such" / "dir.json").string(), false));
    EXPECT_TRUE(p.LOADFROMFILE(file));
    std::filesystem::remove_all(dir);
}

// Mends: a tree that nests without end (here a cycle) fails cleanly instead of overflowing the
// stack, and an object node that holds no JSON container writes null instead of nothing.
TEST(JsonWriter, RefusesEndlessNestingAndWritesForeignObjectsAsNull) {
    auto o = std::make_shared<JSONOBJECT>();
    o->ADD("self", o);
    auto p = writerFor(o);
    // An object that contains itself makes SAVETOMEMORY fail with a message that names the
    // 512-level limit, and SAVETOSTRING then returns empty text.
    EXPECT_FALSE(p->SAVETOMEMORY(false));
    EXPECT_EQ(p->SAVETOSTRING(false), "");
    EXPECT_EQ(
        p->CERRMSG.rfind("JSONParser:WriteValue() - Error: Nesting deeper than 512 levels.", 0), 0u)
        << p->CERRMSG;
    o->CLEAR();  // breaks the cycle

    struct Other : rt::Object {
        const char* className() const override { return "OTHER"; }
    };
    auto foreign = std::make_shared<JSONVALUE>();
    foreign->VALASOBJECT(std::make_shared<Other>());
    auto asArray = std::make_shared<JSONVALUE>();
    // A JSONOBJECT set through the array setter is written as null, as is a node holding an object
    // of another class. The write still succeeds and leaves CERRMSG empty.
    asArray->VALASARRAY(std::make_shared<JSONOBJECT>());
    o->ADD("x", foreign);
    o->ADD("y", asArray);
    EXPECT_EQ(p->SAVETOSTRING(false), "{\"x\":null,\"y\":null}");
    EXPECT_EQ(p->CERRMSG, "");

    // The deepest tree the parser accepts can be written back.
    JSONPARSER deep;
    // Text nested 512 arrays deep is accepted by the parser, and writing it back stays within the
    // writer's limit.
    const std::string text = std::string(512, '[') + std::string(512, ']');
    ASSERT_TRUE(deep.LOADFROMSTRING(text));
    EXPECT_EQ(deep.SAVETOSTRING(false), text);
}

}  // namespace
}  // namespace zv::json
