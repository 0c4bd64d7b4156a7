// The multipart form: value texts, the body and header on the wire, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "capture_server.h"
#include "http/chttp_form_data.h"
#include "runtime/convert.h"
#include "runtime/settings.h"

namespace zv::http {
namespace {

using rt::Value;

// kDelimiter is "--" plus the boundary named in the Content-Type header, then CRLF. kClosing adds
// a further "--" before the CRLF, which is how a multipart body ends.
const std::string kDelimiter = "----UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--\r\n";
const std::string kClosing = "----UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY----\r\n";

// Builds one part as it must appear on the wire: delimiter, disposition line, blank line, text,
// CRLF. The name is inserted unchanged, quotes included.
std::string part(const std::string& name, const std::string& text) {
    return kDelimiter + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + text +
           "\r\n";
}

// Settings are process-wide, so every test starts from the startup settings and leaves them there.
// Conversions that depend on them then give the same results in any test order.
class FormDataTest : public ::testing::Test {
  protected:
    void SetUp() override { rt::settings() = rt::Settings::startup(); }
    void TearDown() override { rt::settings() = rt::Settings::startup(); }
};

// The cases pin the conversions. Numbers go without padding, logic as 1 or 0, and a date as year,
// month and day digits (20260305), while an empty date gives empty text. Text is trimmed at both
// ends but keeps its inner CR LF.
TEST_F(FormDataTest, ValuesTravelAsTheirWireText) {
    CHTTPFORMDATA form;
    const struct {
        Value value;
        const char* wire;
    } cases[] = {
        {Value::integer(12), "12"},
        {Value::integer(-7), "-7"},
        {Value::integer(0), "0"},
        {Value::floating(12.5, 1), "12.5"},
        {Value::floating(1234567.25, 2), "1234567.25"},
        {Value::floating(3.0, 0), "3"},
        {Value::logic(true), "1"},
        {Value::logic(false), "0"},
        {Value::date(rt::Date::fromYmd(2026, 3, 5)), "20260305"},
        {Value::date(rt::Date()), ""},
        {Value::text("  ab c  "), "ab c"},
        {Value::text("   "), ""},
        {Value::text("a\r\nb"), "a\r\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(form.CONVERTVALUE(c.value), c.wire);
    }
}

TEST_F(FormDataTest, DecimalCommaOnDisplayIsAPointOnTheWire) {
    const Value half = Value::floating(12.5, 1);
    // This assertion fixes the precondition that display text uses a comma under the startup
    // settings. The expectation that follows then shows the wire text does not come from the
    // display text.
    ASSERT_EQ(rt::trim(rt::numberToText(half)), "12,5");
    EXPECT_EQ(CHTTPFORMDATA().CONVERTVALUE(half), "12.5");
}

TEST_F(FormDataTest, WorkedExampleGoesOutByteForByteWithItsHeader) {
    test::CaptureServer server;
    CHTTPFORMDATA form;
    // DATARESET is called before the parts are added, and the two parts must appear in the order
    // they were added.
    form.DATARESET();
    form.DATAADD("DATAID", Value::integer(12));
    form.DATAADD("DBVERSI", Value::integer(3));

    EXPECT_EQ(form.GETDOCUMENT(server.location(), "/kvphp/getsalord.php"), "Ok:0");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string expectedBody = kDelimiter +
                                     "Content-Disposition: form-data; name=\"DATAID\"\r\n"
                                     "\r\n"
                                     "12\r\n" +
                                     kDelimiter +
                                     "Content-Disposition: form-data; name=\"DBVERSI\"\r\n"
                                     "\r\n"
                                     "3\r\n" +
                                     kClosing;
    EXPECT_EQ(requests[0].body, expectedBody);
    // Only the request line is anchored at the start; the header lines are found anywhere after a
    // CRLF, so their order is not checked.
    const std::string& head = requests[0].head;
    EXPECT_EQ(head.rfind("POST /kvphp/getsalord.php HTTP/1.0\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Type: multipart/form-data; boundary="
                        "--UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nAccept: */*\r\n"), std::string::npos) << head;
    // Content-Length must match the body's size including the closing delimiter, which the capture
    // server also relies on to know when the request is complete.
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(expectedBody.size()) + "\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nConnection: Keep-Alive\r\n"), std::string::npos) << head;
    // Our header lines replace the transport's own; none is sent twice.
    for (const char* name : {"\r\nContent-Type:", "\r\nAccept:", "\r\nConnection:"}) {
        // If a name were absent, first would be npos and first + 1 would wrap to 0, so this check
        // would still pass; the EXPECT_NE checks above catch that case.
        size_t first = head.find(name);
        EXPECT_EQ(head.find(name, first + 1), std::string::npos) << name << " twice in " << head;
    }
    // The closing delimiter belongs to the posted copy only.
    EXPECT_EQ(form.CFORMDATA(), expectedBody.substr(0, expectedBody.size() - kClosing.size()));
}

// Each case gets a fresh server and form, so the single captured request belongs to that case. An
// empty form still posts a body holding the closing delimiter alone.
TEST_F(FormDataTest, FormsPostTheirPartsInOrder) {
    const struct {
        const char* name;
        std::function<void(CHTTPFORMDATA&)> fill;
        std::string body;
    } cases[] = {
        {"empty form", [](CHTTPFORMDATA&) {}, kClosing},
        {"duplicate names",
         [](CHTTPFORMDATA& f) {
             f.DATAADD("IDS", Value::text("1"));
             f.DATAADD("IDS", Value::text("2"));
         },
         part("IDS", "1") + part("IDS", "2") + kClosing},
        {"logic false", [](CHTTPFORMDATA& f) { f.DATAADD("FLAG", Value::logic(false)); },
         part("FLAG", "0") + kClosing},
        {"empty date", [](CHTTPFORMDATA& f) { f.DATAADD("DAY", Value::date(rt::Date())); },
         part("DAY", "") + kClosing},
        {"decimal comma", [](CHTTPFORMDATA& f) { f.DATAADD("QTY", Value::floating(12.5, 1)); },
         part("QTY", "12.5") + kClosing},
        {"blanks only", [](CHTTPFORMDATA& f) { f.DATAADD("NOTE", Value::text("   ")); },
         part("NOTE", "") + kClosing},
        {"inserted unchanged",
         [](CHTTPFORMDATA& f) { f.DATAADD("a\"b", Value::text("line1\r\nline2")); },
         part("a\"b", "line1\r\nline2") + kClosing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CaptureServer server;
        CHTTPFORMDATA form;
        c.fill(form);
        form.GETDOCUMENT(server.location(), "/f.php");
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body, c.body);
    }
}

// Posting does not consume the parts, and the closing delimiter is added to each posted copy, not
// stored. A second post therefore sends an identical body, not one with two closings.
TEST_F(FormDataTest, PostingTwiceWithoutResetSendsTheSameBody) {
    test::CaptureServer server;
    CHTTPFORMDATA form;
    form.DATAADD("DATAID", Value::integer(1));
    form.GETDOCUMENT(server.location(), "/f.php");
    form.GETDOCUMENT(server.location(), "/f.php");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, part("DATAID", "1") + kClosing);
    EXPECT_EQ(requests[1].body, requests[0].body);
}

// Passed straight to GETDOCUMENTBYFORM with no header text, the body goes out exactly as given,
// under the urlencoded content type.
TEST_F(FormDataTest, WithoutHeaderTextTheBodyIsSentUrlEncodedType) {
    test::CaptureServer server;
    CHTTP http;
    EXPECT_EQ(http.GETDOCUMENTBYFORM(server.location(), "/p.php", "a=1&b=2"), "Ok:0");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    EXPECT_NE(requests[0].head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos)
        << requests[0].head;
}

}  // namespace
}  // namespace zv::http
