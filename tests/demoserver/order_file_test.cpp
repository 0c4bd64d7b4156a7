// Orders loaded from a JSON file, served again, and the refusals for files that hold none.
#include "order_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "json/json_array.h"
#include "json/json_parser.h"
#include "reply_document.h"
#include "server_client.h"

namespace zv::demo {
namespace {

namespace fs = std::filesystem;

class OrderFileTest : public ::testing::Test {
  protected:
    // Each test gets its own directory named after the process id and the test name, so tests and
    // concurrent runs do not share files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("zv-orderfile-" + std::to_string(::getpid()) + "-" + info->name());
        fs::create_directories(dir_);
    }
    // Removes the directory with every file written into it.
    void TearDown() override { fs::remove_all(dir_); }

    // Numbers the files in order, orders1.json, orders2.json and so on, through files_, so each
    // call in a test gets a new file; binary mode writes the text byte for byte.
    std::string write(const std::string& text) {
        const fs::path file = dir_ / ("orders" + std::to_string(++files_) + ".json");
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    fs::path dir_;
    int files_ = 0;
};

constexpr const char* kOrderA =
    R"({"ID":17,"TANGGAL":"2026-03-15","PEL_NAMA":"Toko \"Maju\" / Jaya","PEL_ALAMAT":"Gg. 3\\4 \u00e9",)"
    R"("TOT_HARGA":12500.50,"totalsaloex":1,"saloex":[{"STOCK_ID":5,"JUMLAH":2.000}]})";
constexpr const char* kOrderB = R"({"ID":18,"PEL_NAMA":"  blanks kept  ","totalsaloex":0})";

// Every member of `got` and `want` read as text, nested containers included, key by key.
void expectSameTexts(const json::JSONOBJECT& got, const json::JSONOBJECT& want) {
    // Stops at the first difference in the key lists, before any member is compared.
    ASSERT_EQ(got.ALLKEYS(), want.ALLKEYS());
    for (const std::string& key : want.ALLKEYS()) {
        // Arrays are walked from 1 to SIZE(), and each element is taken as an object and compared
        // recursively.
        if (auto lines = want.GETJSONARRAY(key)) {
            auto gotLines = got.GETJSONARRAY(key);
            ASSERT_TRUE(gotLines) << key;
            ASSERT_EQ(gotLines->SIZE(), lines->SIZE()) << key;
            for (uint32_t i = 1; i <= lines->SIZE(); ++i)
                expectSameTexts(*gotLines->GETJSON(i)->VALASOBJECT(),
                                *lines->GETJSON(i)->VALASOBJECT());
        } else {
            // Every member that is not an array is compared as the text GETSTRING gives.
            EXPECT_EQ(got.GETSTRING(key), want.GETSTRING(key)) << key;
        }
    }
}

TEST_F(OrderFileTest, AnOrderArrayOrAReplyDocumentIsServedAsItWasWritten) {
    const std::string both = std::string(kOrderA) + "," + kOrderB;
    // The importer should read from the served reply what it would read from the file itself.
    json::JSONPARSER direct;
    // The file parsed directly gives the reference the served reply must match.
    ASSERT_TRUE(direct.LOADFROMFILE(write("[" + both + "]")));
    auto want = direct.ROOTJSON()->VALASARRAY();

    // The two accepted shapes: a bare array of orders, and a reply document holding them under
    // "salord" beside a "totalsalord" count.
    const std::string files[] = {
        write("[" + both + "]"),
        write(R"({"totalsalord":2,"salord":[)" + both + "]}"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto orders = loadOrderFile(file);
        ASSERT_EQ(orders.size(), 2u);
        // Serves the loaded orders as a reply document and parses it back, as the importer would
        // receive it.
        auto reply = test::parseReply(replyDocument(orders));
        ASSERT_TRUE(reply);
        EXPECT_EQ(test::replyIds(*reply), (std::vector<uint32_t>{17, 18}));
        auto salord = reply->GETJSONARRAY("salord");
        for (uint32_t i = 1; i <= 2; ++i)
            expectSameTexts(*salord->GETJSON(i)->VALASOBJECT(), *want->GETJSON(i)->VALASOBJECT());
        auto a = salord->GETJSON(1)->VALASOBJECT();
        // Typed getters check that the date, the amount and the escaped name still read as
        // intended, beyond their text.
        EXPECT_EQ(a->GETDATE("TANGGAL"), rt::Date::fromYmd(2026, 3, 15));
        EXPECT_DOUBLE_EQ(a->GETFLOAT("TOT_HARGA"), 12500.5);
        EXPECT_EQ(a->GETSTRING("PEL_NAMA"), "Toko \"Maju\" / Jaya");
    }
}

TEST_F(OrderFileTest, AFileWithoutOrdersIsRefusedWithItsReason) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"Ok:0", "JSONParser"},
        {R"([{"ID":1},)", "JSONParser"},
        {R"({"totalsalord":0})", "without a \"salord\" array"},
        {R"({"salord":{"ID":1}})", "without a \"salord\" array"},
        {R"([{"ID":1},7])", "order 2 is not an object"},
        {R"([[{"ID":1}]])", "order 1 is not an object"},
        {R"([{"PO":"x"}])", "order 1 has no \"ID\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = write(c.text);
        try {
            loadOrderFile(file);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // Every refusal must name the file as well as the reason.
            EXPECT_NE(message.find(file), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
    // A file that does not exist is refused with the same exception type.
    EXPECT_THROW(loadOrderFile((dir_ / "missing.json").string()), std::runtime_error);
    // An empty array is accepted and gives no orders, unlike a document without a "salord" array.
    EXPECT_TRUE(loadOrderFile(write("[]")).empty());
}

}  // namespace
}  // namespace zv::demo
