// How a server location and a document path become scheme, host, port and object path.
#include <gtest/gtest.h>

#include "http/request_target.h"

namespace zv::http {
namespace {

// One row: the location and document given to parseRequestTarget, then the fields expected back.
struct TargetCase {
    const char* location;
    const char* document;
    bool tls;
    const char* host;
    uint16_t port;
    bool portInRange;
    const char* objectPath;
};

// The rows show the rules. A scheme is read in any case and sets port 80 or 443. The location's
// path goes before the document with no slashes merged. Port text is read from its leading digits
// after blanks, so ":" or ":abc" give 0. A port outside 0 to 65535 clears portInRange and leaves
// port 0.
TEST(RequestTargetTest, LocationsSplitIntoHostPortAndObjectPath) {
    const TargetCase cases[] = {
        {"http://myhost", "/kvphp/getsalord.php", false, "myhost", 80, true,
         "/kvphp/getsalord.php"},
        {"HTTP://myhost:81/app", "/kvphp/getsalord.php", false, "myhost", 81, true,
         "/app/kvphp/getsalord.php"},
        {"myhost/", "/kvphp/getsalord.php", false, "myhost", 80, true, "//kvphp/getsalord.php"},
        {"myhost:", "/x.php", false, "myhost", 0, true, "/x.php"},
        {"myhost:abc", "/x.php", false, "myhost", 0, true, "/x.php"},
        {"myhost: 81", "/x.php", false, "myhost", 81, true, "/x.php"},
        {"myhost:81abc", "/x.php", false, "myhost", 81, true, "/x.php"},
        {"myhost:8080/a/b/", "/x.php", false, "myhost", 8080, true, "/a/b//x.php"},
        {"myhost:70000", "/x.php", false, "myhost", 0, false, "/x.php"},
        {"myhost:-5", "/x.php", false, "myhost", 0, false, "/x.php"},
        {"https://secure.example", "/x.php", true, "secure.example", 443, true, "/x.php"},
        {"HtTpS://secure.example:8443/s", "/x.php", true, "secure.example", 8443, true, "/s/x.php"},
        // No other scheme is recognised: "ftp:" is host and empty port text, "//h" is path.
        {"ftp://h", "/x.php", false, "ftp", 0, true, "//h/x.php"},
        {"", "/x.php", false, "", 80, true, "/x.php"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " + " + c.document);
        RequestTarget t = parseRequestTarget(c.location, c.document);
        EXPECT_EQ(t.tls, c.tls);
        EXPECT_EQ(t.host, c.host);
        EXPECT_EQ(t.port, c.port);
        EXPECT_EQ(t.portInRange, c.portInRange);
        EXPECT_EQ(t.objectPath, c.objectPath);
    }
}

// originUrl writes the port unless it is 0, so the default 443 filled in for https shows, while an
// empty port text leaves none.
TEST(RequestTargetTest, OriginLeavesOutPortZeroForTheSchemeDefault) {
    EXPECT_EQ(originUrl(parseRequestTarget("h:81", "/")), "http://h:81");
    EXPECT_EQ(originUrl(parseRequestTarget("h:", "/")), "http://h");
    EXPECT_EQ(originUrl(parseRequestTarget("https://h", "/")), "https://h:443");
}

}  // namespace
}  // namespace zv::http
