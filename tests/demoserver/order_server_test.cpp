// The order server over real HTTP on 127.0.0.1, driven by our own importer context and read back
// with our own parser.
#include "order_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <stdexcept>
#include <thread>

#include "json/json_array.h"
#include "json/json_parser.h"
#include "order_generator.h"
#include "order_keys.h"
#include "server_client.h"

namespace zv::demo {
namespace {

using test::acknowledge;
using test::importerFor;
using test::parseReply;
using test::replyIds;
using test::requestOrders;

// Fixed seed and day give the same orders on each call; ids run on from firstId, so someOrders(3)
// gives 60001 to 60003.
std::vector<OrderRef> someOrders(uint32_t count, uint32_t firstId = 60001) {
    return generateOrders({.seed = 11,
                           .count = count,
                           .firstId = firstId,
                           .firstDay = rt::Date::fromYmd(2026, 3, 2)});
}

TEST(OrderServerTest, NothingPendingAnswersOkZeroAndRecordsTheForm) {
    OrderServer server({});
    // The data id and the database version given here are sent as the DATAID and DBVERSI form
    // fields.
    auto importer = importerFor(server.location(), 4000000000u, 900);

    EXPECT_EQ(requestOrders(*importer), "Ok:0");

    const auto forms = server.receivedForms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].path, kOrdersPath);
    EXPECT_EQ(forms[0].field("DATAID"), "4000000000");
    EXPECT_EQ(forms[0].field("DBVERSI"), "900");
    // A request for orders carries no IDS field; only acknowledgements do.
    EXPECT_FALSE(forms[0].has("IDS"));
}

TEST(OrderServerTest, PendingOrdersComeBackWithEveryKeyTheImporterReads) {
    OrderServer server({});
    const auto sent = someOrders(3);
    server.queueOrders(sent);
    auto importer = importerFor(server.location());

    const std::string text = requestOrders(*importer);
    // A reply with orders is a JSON object; with nothing pending it is the plain text "Ok:0".
    ASSERT_TRUE(text.starts_with("{")) << text.substr(0, 100);
    auto reply = parseReply(text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GETDWORD("totalsalord"), 3u);
    auto salord = reply->GETJSONARRAY("salord");
    ASSERT_TRUE(salord);
    ASSERT_EQ(salord->SIZE(), 3u);
    for (uint32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE("order " + std::to_string(i));
        auto got = salord->GETJSON(i)->VALASOBJECT();
        const json::JSONOBJECT& want = *sent[i - 1];
        ASSERT_TRUE(got);
        for (const auto& key : test::kHeaderKeys) {
            ASSERT_TRUE(got->find(key.name)) << key.name;
            // Members are compared through the cycle's getters, so a difference counts only where
            // the importer would read one.
            EXPECT_EQ(test::readAsText(*got, key), test::readAsText(want, key)) << key.name;
        }
        auto lines = got->GETJSONARRAY("saloex");
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->SIZE(), got->GETDWORD("totalsaloex"));
        auto wantLines = want.GETJSONARRAY("saloex");
        for (uint32_t j = 1; j <= lines->SIZE(); ++j) {
            auto line = lines->GETJSON(j)->VALASOBJECT();
            auto wantLine = wantLines->GETJSON(j)->VALASOBJECT();
            ASSERT_TRUE(line);
            for (const auto& key : test::kLineKeys) {
                ASSERT_TRUE(line->find(key.name)) << "line " << j << " " << key.name;
                EXPECT_EQ(test::readAsText(*line, key), test::readAsText(*wantLine, key))
                    << "line " << j << " " << key.name;
            }
        }
    }
    // Delivered but not acknowledged: still pending.
    EXPECT_EQ(server.queue().size(), 3u);
}

TEST(OrderServerTest, AcknowledgedOrdersLeaveTheQueueUnlessRedelivered) {
    const struct {
        bool redeliver;
        std::vector<uint32_t> afterFirstAck;
        bool emptyAtEnd;
    } cases[] = {
        {false, {60003}, true},
        {true, {60001, 60002, 60003}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redeliver ? "redeliver" : "no redelivery");
        // Without redelivery acknowledged orders leave the queue; with it they stay and are served
        // again.
        OrderServer server({.redeliver = c.redeliver});
        server.queueOrders(someOrders(3));
        auto importer = importerFor(server.location());

        auto first = parseReply(requestOrders(*importer));
        ASSERT_TRUE(first);
        EXPECT_EQ(replyIds(*first), (std::vector<uint32_t>{60001, 60002, 60003}));

        // The acknowledgement reply is "Ok:" followed by the number of ids matched.
        EXPECT_EQ(acknowledge(*importer, {60001, 60002}), "Ok:2");
        // The importer joins the acknowledged ids with a comma and a space.
        EXPECT_EQ(server.receivedForms().back().field("IDS"), "60001, 60002");
        auto second = parseReply(requestOrders(*importer));
        ASSERT_TRUE(second);
        EXPECT_EQ(replyIds(*second), c.afterFirstAck);
        EXPECT_EQ(second->GETDWORD("totalsalord"), c.afterFirstAck.size());

        // Acknowledges what the second reply held: 60003 alone, or all three again when
        // redelivering.
        acknowledge(*importer, replyIds(*second));
        const std::string last = requestOrders(*importer);
        if (c.emptyAtEnd) {
            EXPECT_EQ(last, "Ok:0");
        } else {
            auto third = parseReply(last);
            ASSERT_TRUE(third);
            EXPECT_EQ(replyIds(*third), (std::vector<uint32_t>{60001, 60002, 60003}));
        }
        // With redelivery 60001 was acknowledged in both rounds; 60003 only in the second round in
        // either case.
        EXPECT_EQ(server.queue().timesTaken(60001), c.redeliver ? 2u : 1u);
        EXPECT_EQ(server.queue().timesTaken(60003), 1u);
    }
}

TEST(OrderServerTest, ADoubledLeadingSlashReachesTheSameScripts) {
    OrderServer server({});
    server.queueOrders(someOrders(2));
    // A server location ending in a slash makes the importer post to "//kvphp/...".
    auto importer = importerFor(server.location() + "/");

    auto reply = parseReply(requestOrders(*importer));
    ASSERT_TRUE(reply);
    EXPECT_EQ(replyIds(*reply), (std::vector<uint32_t>{60001, 60002}));
    EXPECT_EQ(acknowledge(*importer, {60001, 60002}), "Ok:2");
    EXPECT_EQ(requestOrders(*importer), "Ok:0");

    const auto forms = server.receivedForms();
    ASSERT_EQ(forms.size(), 3u);
    // The received form keeps the path exactly as posted, with both slashes.
    EXPECT_EQ(forms[0].path, "//kvphp/getsalord.php");
    EXPECT_EQ(forms[1].path, "//kvphp/updatesalord.php");
    // Counting by the plain path includes the doubled form: the first and the third requests for
    // orders make 2.
    EXPECT_EQ(server.requestCount(kOrdersPath), 2u);
    EXPECT_EQ(server.requestCount("//kvphp/getsalord.php"), 2u);
    EXPECT_EQ(server.requestCount(kAcknowledgePath), 1u);
}

TEST(OrderServerTest, RawRepliesAreSentOnceEachInTheirOrder) {
    OrderServer server({});
    server.queueOrders(someOrders(1));
    const std::string warning =
        "<br />\n<b>Warning</b>:  mysqli_connect(): (HY000/2002): Connection refused in "
        "<b>/var/www/kvphp/getsalord.php</b> on line <b>4</b><br />\n";
    const std::string broken = R"({"totalsalord":1,"salord":[{"ID":60001,"TANGGAL":"2026-)";
    // Raw replies are queued and used one per request for orders, in the order given.
    server.replyNextWith(warning);
    server.replyNextWith(broken);
    auto importer = importerFor(server.location());

    EXPECT_EQ(requestOrders(*importer), warning);
    // The importer's error text is the raw reply, a CRLF, then "Error: " and the script's address.
    EXPECT_EQ(importer->GETERRORTEXT(),
              warning + "\r\nError: " + server.location() + "/kvphp/getsalord.php");

    const std::string second = requestOrders(*importer);
    EXPECT_EQ(second, broken);
    json::JSONPARSER parser;
    // The truncated reply fails to parse and leaves a parser message.
    EXPECT_FALSE(parser.LOADFROMSTRING(second));
    EXPECT_FALSE(parser.CERRMSG.empty());

    // An acknowledgement between does not use up a raw reply, and the orders come back after.
    server.replyNextWith("Ok:0");
    // The acknowledgement is answered normally with no ids matched; the queued raw "Ok:0" then
    // answers the next request for orders, though an order is still queued.
    EXPECT_EQ(acknowledge(*importer, {}), "Ok:0");
    EXPECT_EQ(requestOrders(*importer), "Ok:0");
    EXPECT_EQ(server.queue().size(), 1u);
    auto reply = parseReply(requestOrders(*importer));
    ASSERT_TRUE(reply);
    EXPECT_EQ(replyIds(*reply), (std::vector<uint32_t>{60001}));
}

TEST(OrderServerTest, BatchLimitsTheOrdersPerReply) {
    OrderServer server({.batch = 2});
    server.queueOrders(someOrders(5, 10));
    auto importer = importerFor(server.location());

    // A batch of 2 over five orders gives replies of 2, 2 and 1, each acknowledged before the next
    // request.
    const std::vector<std::vector<uint32_t>> expected = {{10, 11}, {12, 13}, {14}};
    for (const auto& ids : expected) {
        auto reply = parseReply(requestOrders(*importer));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->GETDWORD("totalsalord"), ids.size());
        EXPECT_EQ(replyIds(*reply), ids);
        acknowledge(*importer, ids);
    }
    EXPECT_EQ(requestOrders(*importer), "Ok:0");
}

TEST(OrderServerTest, RequestsForAnotherDataSetAreRefused) {
    OrderServer server({.dataId = 7});
    server.queueOrders(someOrders(2));
    auto stranger = importerFor(server.location(), 8);
    auto owner = importerFor(server.location(), 7);

    const std::string refused = requestOrders(*stranger);
    EXPECT_TRUE(refused.starts_with("Error: data set 8 ")) << refused;
    EXPECT_TRUE(acknowledge(*stranger, {60001}).starts_with("Error: data set 8 "));
    // Refused requests from another data set leave the queue as it was.
    EXPECT_EQ(server.queue().size(), 2u);

    auto reply = parseReply(requestOrders(*owner));
    ASSERT_TRUE(reply);
    EXPECT_EQ(replyIds(*reply), (std::vector<uint32_t>{60001, 60002}));
}

TEST(OrderServerTest, EveryRequestIsLoggedOnOneLine) {
    std::vector<std::string> lines;
    // Every log line is collected through the callback.
    OrderServer server({.log = [&lines](const std::string& line) { lines.push_back(line); }});
    server.queueOrders(someOrders(2));
    auto importer = importerFor(server.location(), 7, 900);

    requestOrders(*importer);
    acknowledge(*importer, {60001, 60002});
    requestOrders(*importer);
    server.replyNextWith("not json");
    requestOrders(*importer);
    importer->DATARESET();
    importer->GETDOCUMENTFORM("/kvphp/missing.php");
    // Stopping the server before reading lines means every request has been logged.
    server.stop();

    // The stamp "YYYY-MM-DD HH:MM:SS " is 20 characters, which is why each line is compared from
    // offset 20.
    const std::string stamp = R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )";
    const char* expected[] = {
        "/kvphp/getsalord.php DATAID=7 DBVERSI=900 sent 2 of 2 pending orders (ids 60001..60002)",
        "/kvphp/updatesalord.php DATAID=7 DBVERSI=900 IDS=60001, 60002 taken 2, 0 pending",
        "/kvphp/getsalord.php DATAID=7 DBVERSI=900 nothing pending: Ok:0",
        "/kvphp/getsalord.php DATAID=7 DBVERSI=900 raw reply of 8 bytes",
        "/kvphp/missing.php DATAID=7 DBVERSI=900 POST not found",
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], std::regex(stamp))) << lines[i];
        EXPECT_EQ(lines[i].substr(20), expected[i]);
        // A log line never contains a line break, even for a raw reply or a missing script.
        EXPECT_EQ(lines[i].find('\n'), std::string::npos);
    }
}

TEST(OrderServerTest, AMissingScriptGivesTheNotFoundPage) {
    OrderServer server({});
    auto importer = importerFor(server.location());
    importer->DATARESET();
    importer->GETDOCUMENTFORM("/kvphp/getsalord2.php");
    // An unknown script gives the importer a "Missing php file" error with the full address.
    EXPECT_EQ(importer->GETERRORTEXT(),
              "Missing php file: " + server.location() + "/kvphp/getsalord2.php");
    EXPECT_EQ(server.requestCount("/kvphp/getsalord2.php"), 1u);
    EXPECT_EQ(server.requestCount(kOrdersPath), 0u);
}

TEST(OrderServerTest, AnOccupiedPortIsRefusedAndStopEndsServing) {
    OrderServer first({});
    // A second server on a port in use throws instead of sharing it.
    EXPECT_THROW(OrderServer({.port = first.port()}), std::runtime_error);

    auto importer = importerFor(first.location());
    EXPECT_EQ(requestOrders(*importer), "Ok:0");
    first.stop();
    // Stopping twice is allowed.
    first.stop();
    // After stop the request fails on the transport, and the importer's text starts with "HTTP: ".
    EXPECT_TRUE(requestOrders(*importer).starts_with("HTTP: "));
}

TEST(OrderServerTest, ConcurrentImportersTakeEachOrderOnce) {
    OrderServer server({.batch = 3});
    server.queueOrders(someOrders(40, 1));
    // The first post sets up the transfer library while one thread runs.
    auto first = parseReply(requestOrders(*importerFor(server.location())));
    ASSERT_TRUE(first);
    EXPECT_EQ(replyIds(*first), (std::vector<uint32_t>{1, 2, 3}));

    std::atomic<int> taken{0};
    std::vector<std::thread> importers;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own importer and goes up to 100 rounds, ending on "Ok:0" or a reply
        // that does not parse.
        importers.emplace_back([&server, &taken] {
            auto importer = importerFor(server.location());
            for (int round = 0; round < 100; ++round) {
                const std::string text = requestOrders(*importer);
                if (text == "Ok:0") return;
                json::JSONPARSER parser;
                if (!parser.LOADFROMSTRING(text)) return;
                auto ids = test::replyIds(*parser.ROOTJSON()->VALASOBJECT());
                // The acknowledgement reads "Ok:N"; substr(3) takes N, the number of ids matched.
                taken += std::stoi(acknowledge(*importer, ids).substr(3));
            }
        });
    }
    for (auto& t : importers) t.join();
    // Forty orders taken in all, each exactly once, means no order was matched for two importers.
    EXPECT_EQ(taken.load(), 40);
    EXPECT_EQ(server.queue().size(), 0u);
    for (uint32_t id = 1; id <= 40; ++id) EXPECT_EQ(server.queue().timesTaken(id), 1u) << id;
}

}  // namespace
}  // namespace zv::demo
