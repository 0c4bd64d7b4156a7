// The application context: construction, the fields every request carries, the id list, the
// post to the configured server and the message for an unusable reply.
#include <gtest/gtest.h>

#include <vector>

#include "capture_server.h"
#include "http/global_variable.h"
#include "loopback_http_server.h"
#include "runtime/settings.h"

namespace zv::http {
namespace {

using rt::Value;

// Builds one field the way CFORMDATA is expected to hold it: a delimiter line made of "--" and the
// CBOUNDARY text checked below, the Content-Disposition line, a blank line, then the text and a
// CRLF. Fields follow one another with no closing delimiter.
std::string part(const std::string& name, const std::string& text) {
    return "----UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--\r\n"
           "Content-Disposition: form-data; name=\"" +
           name + "\"\r\n\r\n" + text + "\r\n";
}

class GlobalVariableTest : public ::testing::Test {
  protected:
    // rt::settings() is shared by every test, so each test starts from the startup settings rather
    // than whatever an earlier test left there.
    void SetUp() override { rt::settings() = rt::Settings::startup(); }
};

TEST_F(GlobalVariableTest, StartsEmptyWithItsImageList) {
    GLOBALVARIABLE context;
    EXPECT_EQ(context.OGLOBALIMAGELIST.icons[0], "ICON_BOOK");
    EXPECT_EQ(context.OGLOBALIMAGELIST.icons[1], "ICON_CONFIRM");
    EXPECT_EQ(context.OGLOBALIMAGELIST.icons[2], "ICON_CANCEL");
    EXPECT_EQ(context.OGLOBALIMAGELIST.width, 16);
    EXPECT_EQ(context.OGLOBALIMAGELIST.height, 16);
    EXPECT_EQ(context.OWINSTARTING, nullptr);
    EXPECT_TRUE(context.CLOKASISTDB.empty() && context.CLOKASIWEB.empty());
    EXPECT_TRUE(context.COPENDOCUMENT.empty() && context.CRESULTDOCUMENT.empty());
    EXPECT_EQ(context.DWDATAID, 0u);
    EXPECT_EQ(context.DWVERSI, 0u);
    EXPECT_TRUE(context.CFORMDATA().empty());
    EXPECT_EQ(context.CBOUNDARY, "--UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--");
}

TEST_F(GlobalVariableTest, RootFolderDropsTheDataFolder) {
    GLOBALVARIABLE context;
    context.CLOKASISTDB = "C:\\ST_DB\\";
    EXPECT_EQ(context.LOKASIROOTKVAKUN(), "C:\\");
    context.CLOKASISTDB = "ST_DB\\";
    EXPECT_EQ(context.LOKASIROOTKVAKUN(), "");
    context.CLOKASISTDB = "/ST_DB/";  // the file system's root, not the current directory
    EXPECT_EQ(context.LOKASIROOTKVAKUN(), "/");
}

// DATARESET drops every field added before it and writes DATAID and DBVERSI from DWDATAID and
// DWVERSI, so STALE is gone after the second reset. 4000000000, which is past the signed 32-bit
// range, still prints as an unsigned number.
TEST_F(GlobalVariableTest, ResetFormCarriesDataIdAndVersion) {
    GLOBALVARIABLE context;
    context.DATARESET();
    EXPECT_EQ(context.CFORMDATA(), part("DATAID", "0") + part("DBVERSI", "0"));
    context.DWDATAID = 4000000000u;
    context.DWVERSI = 3;
    context.DATAADD("STALE", Value::integer(1));
    context.DATARESET();
    EXPECT_EQ(context.CFORMDATA(), part("DATAID", "4000000000") + part("DBVERSI", "3"));
}

// DATAADDARRAY writes one field whose value is the elements joined by ", ". Texts lose their
// leading blanks, a blank first element is dropped while a blank later one leaves an empty slot,
// and whole floating values print without a fraction.
TEST_F(GlobalVariableTest, ArrayFieldJoinsWithCommaAndBlank) {
    const struct {
        const char* name;
        std::vector<Value> values;
        const char* joined;
    } cases[] = {
        {"three ids", {Value::integer(5), Value::integer(7), Value::integer(12)}, "5, 7, 12"},
        {"one id", {Value::integer(42)}, "42"},
        {"empty array", {}, ""},
        {"texts left-trimmed", {Value::text("  a"), Value::text(" b ")}, "a, b"},
        {"blank first element", {Value::text("   "), Value::integer(9)}, "9"},
        {"blank later element", {Value::integer(5), Value::text(" "), Value::integer(6)}, "5, , 6"},
        {"float ids", {Value::floating(5, 0), Value::floating(6, 0)}, "5, 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GLOBALVARIABLE context;
        // The base class's DATARESET, unlike GLOBALVARIABLE's, adds no DATAID or DBVERSI field, so
        // the form holds IDS alone.
        context.CHTTPFORMDATA::DATARESET();
        context.DATAADDARRAY("IDS", c.values);
        EXPECT_EQ(context.CFORMDATA(), part("IDS", c.joined));
    }
}

TEST_F(GlobalVariableTest, PostsTheFormToTheConfiguredServer) {
    test::LoopbackHttpServer server;
    GLOBALVARIABLE context;
    context.CLOKASIWEB = "http://" + server.hostAndPort();
    context.DWDATAID = 12;
    context.DWVERSI = 3;
    context.DATARESET();
    const std::vector<Value> ids = {Value::integer(5), Value::integer(7)};
    context.DATAADDARRAY("IDS", ids);

    // The server answers "Ok:0 " and the path, so the reply echoes the document. GETDOCUMENTFORM
    // keeps the document in COPENDOCUMENT and the reply in CRESULTDOCUMENT.
    EXPECT_EQ(context.GETDOCUMENTFORM("/kvphp/updatesalord.php"), "Ok:0 /kvphp/updatesalord.php");
    EXPECT_EQ(context.COPENDOCUMENT, "/kvphp/updatesalord.php");
    EXPECT_EQ(context.CRESULTDOCUMENT, "Ok:0 /kvphp/updatesalord.php");
    // Without a reset the next post sends the same fields again, IDS included.
    context.GETDOCUMENTFORM("/kvphp/getsalord.php");

    // Both posts carry the same three fields, as read back by the server's parser.
    auto posts = server.posts();
    ASSERT_EQ(posts.size(), 2u);
    for (const test::SeenPost& post : posts) {
        // What the server's own multipart parser read from our body.
        const std::multimap<std::string, std::string> expected = {
            {"DATAID", "12"}, {"DBVERSI", "3"}, {"IDS", "5, 7"}};
        EXPECT_EQ(post.fields, expected);
    }
    EXPECT_EQ(context.COPENDOCUMENT, "/kvphp/getsalord.php");
}

TEST_F(GlobalVariableTest, NotFoundPageBecomesMissingPhpFile) {
    test::LoopbackHttpServer server;
    GLOBALVARIABLE context;
    context.CLOKASIWEB = "http://" + server.hostAndPort();
    context.DATARESET();
    // The 404 page comes back unchanged as the result text, and GETERRORTEXT then names the
    // location and the document instead of showing the page.
    EXPECT_EQ(context.GETDOCUMENTFORM("/kvphp/missing.php"), test::kNotFoundPage);
    EXPECT_EQ(context.GETERRORTEXT(),
              "Missing php file: http://" + server.hostAndPort() + "/kvphp/missing.php");
}

// GETERRORTEXT matches "object not found" in any letter case and names the script as a missing
// file. Any other result, even an empty one, is followed by a CRLF, "Error: " and CLOKASIWEB plus
// COPENDOCUMENT.
TEST_F(GlobalVariableTest, ErrorTextNamesTheScript) {
    const struct {
        const char* result;
        const char* text;
    } cases[] = {
        {"<h1>object not found</h1>", "Missing php file: http://h/kvphp/getsalord.php"},
        {"OBJECT NOT FOUND", "Missing php file: http://h/kvphp/getsalord.php"},
        {"Warning: mysqli_connect failed",
         "Warning: mysqli_connect failed\r\nError: http://h/kvphp/getsalord.php"},
        {"", "\r\nError: http://h/kvphp/getsalord.php"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        GLOBALVARIABLE context;
        context.CLOKASIWEB = "http://h";
        context.COPENDOCUMENT = "/kvphp/getsalord.php";
        context.CRESULTDOCUMENT = c.result;
        EXPECT_EQ(context.GETERRORTEXT(), c.text);
    }
}

TEST_F(GlobalVariableTest, NetworkFailureMessageEndsWithTheScriptAddress) {
    GLOBALVARIABLE context;
    test::RefusedPort refused;
    context.CLOKASIWEB = "http://127.0.0.1:" + std::to_string(refused.port());
    context.DATARESET();
    const std::string result = context.GETDOCUMENTFORM("/kvphp/getsalord.php");
    // rfind at position 0 is a prefix test: the refused connection gives a text starting with
    // "HTTP: Request error", and CRESULTDOCUMENT keeps that same text.
    ASSERT_EQ(result.rfind("HTTP: Request error", 0), 0u) << result;
    EXPECT_EQ(context.CRESULTDOCUMENT, result);
    EXPECT_EQ(context.GETERRORTEXT(),
              result + "\r\nError: " + context.CLOKASIWEB + "/kvphp/getsalord.php");
}

}  // namespace
}  // namespace zv::http
