// The queue of pending orders: replacement by id, limits, acknowledgement with and without
// redelivery.
#include "order_queue.h"

#include <gtest/gtest.h>

#include "json/json_parser.h"
#include "reply_document.h"

namespace zv::demo {
namespace {

// The id is stored as a JSON integer through VALASLONGINT, cast to int32_t, and the customer name
// as a string.
OrderRef order(uint32_t id, const char* name = "Toko A") {
    auto o = std::make_shared<json::JSONOBJECT>();
    auto idNode = std::make_shared<json::JSONVALUE>();
    idNode->VALASLONGINT(static_cast<int32_t>(id));
    o->ADD("ID", idNode);
    o->ADD("PEL_NAMA", name);
    return o;
}

// Reads each id back through orderId, the way the queue identifies orders.
std::vector<uint32_t> idsOf(const std::vector<OrderRef>& orders) {
    std::vector<uint32_t> ids;
    for (const auto& o : orders) ids.push_back(orderId(*o));
    return ids;
}

TEST(OrderQueueTest, AnOrderWithAQueuedIdReplacesItInPlace) {
    OrderQueue queue;
    queue.add({order(1), order(2), order(3)});
    // Adding an id already queued replaces that order and keeps its place: id 2 stays second.
    queue.add(order(2, "Toko B"));
    EXPECT_EQ(queue.ids(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(queue.pending()[1]->GETSTRING("PEL_NAMA"), "Toko B");
}

TEST(OrderQueueTest, TheQueueKeepsACopyOfItsOwn) {
    OrderQueue queue;
    auto given = order(1);
    queue.add(given);
    // A change made after queueing must not appear in the queued order.
    given->ADD("PO", "changed after queueing");
    EXPECT_FALSE(queue.pending()[0]->find("PO"));

    // A parsed tree comes out member for member, in the same written form.
    json::JSONPARSER parser;
    ASSERT_TRUE(parser.LOADFROMSTRING(
        R"({"ID":5,"PO":"a\\b","saloex":[{"JUMLAH":2.50,"X":null,"L":true}],"E":{}})"));
    auto parsed = parser.ROOTJSON()->VALASOBJECT();
    queue.add(parsed);
    const OrderRef copy = queue.pending()[1];
    EXPECT_NE(copy.get(), parsed.get());
    EXPECT_EQ(replyDocument({copy}), replyDocument({parsed}));
    // The nested line array is a separate object as well, so the copy reaches below the top level.
    EXPECT_NE(copy->GETJSONARRAY("saloex").get(), parsed->GETJSONARRAY("saloex").get());
}

TEST(OrderQueueTest, PendingHonoursTheLimit) {
    OrderQueue queue;
    queue.add({order(5), order(6), order(7)});
    EXPECT_EQ(idsOf(queue.pending()), (std::vector<uint32_t>{5, 6, 7}));
    // A limit returns the first orders in queue order; a limit above the size returns all of them.
    EXPECT_EQ(idsOf(queue.pending(2)), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(idsOf(queue.pending(10)), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_TRUE(OrderQueue().pending().empty());
}

TEST(OrderQueueTest, AcknowledgementTakesTheQueuedIds) {
    const struct {
        const char* name;
        bool redeliver;
        std::vector<uint32_t> ids;
        size_t matched;
        std::vector<uint32_t> left;
    } cases[] = {
        {"one known, one unknown", false, {2, 9}, 1, {1, 3}},
        {"redelivered", true, {2, 9}, 1, {1, 2, 3}},
        {"nothing", false, {}, 0, {1, 2, 3}},
        {"an id twice counts once", false, {1, 1, 3}, 2, {2}},
        {"all", false, {3, 2, 1}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderQueue queue(c.redeliver);
        queue.add({order(1), order(2), order(3)});
        EXPECT_EQ(queue.acknowledge(c.ids), c.matched);
        EXPECT_EQ(queue.ids(), c.left);
        EXPECT_EQ(queue.size(), c.left.size());
        for (uint32_t id : {1u, 2u, 3u}) {
            // Any id named in the acknowledgement is counted as taken once, whether it was
            // repeated or kept for redelivery.
            const bool taken = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ(queue.timesTaken(id), taken ? 1u : 0u) << id;
        }
    }
}

TEST(OrderQueueTest, RedeliveredOrdersCountEveryAcknowledgement) {
    OrderQueue queue(true);
    queue.add(order(4));
    // With redelivery every acknowledgement matches the order again and adds to its count, while
    // it stays queued.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(queue.acknowledge({4}), 1u);
    EXPECT_EQ(queue.timesTaken(4), 3u);
    EXPECT_EQ(queue.ids(), (std::vector<uint32_t>{4}));
}

}  // namespace
}  // namespace zv::demo
