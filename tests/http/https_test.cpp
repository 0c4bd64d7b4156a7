// HTTPS locations against a loopback TLS server with a certificate made for the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "http/chttp.h"
#include "loopback_http_server.h"

namespace zv::http {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl command.
class HttpsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "zv_https_XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer itself, so pattern then holds the folder's
        // real name.
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key() + "' -out '" + cert() + "' >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "openssl could not make a test certificate";
    }
    static std::string cert() { return (fs::path(dir_) / "cert.pem").string(); }
    static std::string key() { return (fs::path(dir_) / "key.pem").string(); }

    static inline std::string dir_;
    static inline bool made_ = false;
};

// With no certificate authority set, the self-signed certificate is rejected during the handshake.
// The error therefore names the document and the verification failure, and no POST reaches the
// server. The upper-case "HTTPS" is still read as TLS.
TEST_F(HttpsTest, UntrustedCertificateIsARequestErrorSayingSo) {
    test::LoopbackHttpServer server(cert(), key());
    CHTTP http;
    const std::string result =
        http.GETDOCUMENTBYFORM("HTTPS://" + server.hostAndPort(), "/kvphp/getsalord.php", "x=1");
    EXPECT_EQ(result.rfind("HTTP: Request error (Possible script php error or missing php "
                           "document)\r\n/kvphp/getsalord.php\r\n",
                           0),
              0u)
        << result;
    EXPECT_NE(result.find(" : The server's certificate could not be verified"), std::string::npos)
        << result;
    EXPECT_TRUE(server.posts().empty());
}

TEST_F(HttpsTest, TrustedCertificateCarriesThePost) {
    test::LoopbackHttpServer server(cert(), key());
    CHTTP http;
    // The test certificate serves as its own authority, and the location's "/app" is put before
    // the document. A single client port across both posts shows that the second request reused
    // the first connection.
    http.setCertificateAuthorityFile(cert());
    EXPECT_EQ(http.GETDOCUMENTBYFORM("https://" + server.hostAndPort() + "/app", "/x.php", "x=1"),
              "Ok:0 /app/x.php");
    EXPECT_EQ(http.GETDOCUMENTBYFORM("https://" + server.hostAndPort(), "/y.php", "x=1"),
              "Ok:0 /y.php");
    EXPECT_EQ(server.connectionCount(), 1u);
}

}  // namespace
}  // namespace zv::http
