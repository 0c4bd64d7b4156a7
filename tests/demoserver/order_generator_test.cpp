// Generated orders: every key in the form the importer reads, amounts that add up, texts that
// fit the accounting fields, and the same orders for the same seed.
#include "order_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "json/json_array.h"
#include "order_keys.h"
#include "reply_document.h"

namespace zv::demo {
namespace {

using json::JSONOBJECT;

// A fixed first day keeps the generated dates the same from run to run.
const rt::Date kFirstDay = rt::Date::fromYmd(2026, 2, 27);

std::vector<OrderRef> manyOrders() {
    // Two hundred orders from seed 3, with ids starting at 500, are enough for every line count
    // from 1 to 8 to occur.
    return generateOrders({.seed = 3, .count = 200, .firstId = 500, .firstDay = kFirstDay});
}

// Compares amounts in whole cents, rounded to nearest: 12500.50 becomes 1250050, so sums can be
// checked exactly instead of with floating tolerances.
int64_t cents(const JSONOBJECT& o, const char* key) {
    return std::llround(o.GETFLOAT(key) * 100);
}

// An order without a "saloex" array gives no lines; array elements are numbered from 1.
std::vector<std::shared_ptr<JSONOBJECT>> linesOf(const JSONOBJECT& order) {
    std::vector<std::shared_ptr<JSONOBJECT>> lines;
    auto array = order.GETJSONARRAY("saloex");
    for (uint32_t i = 1; array && i <= array->SIZE(); ++i)
        lines.push_back(array->GETJSON(i)->VALASOBJECT());
    return lines;
}

// The JSON type each getter expects to find, so that nothing is left to a conversion.
int32_t typeFor(test::Read read) {
    // Word, DWord and LongInt all fall to the default and expect a JSON integer.
    switch (read) {
        case test::Read::Float:
            return json::kJsonFloat;
        case test::Read::Text:
        case test::Read::Date:
            return json::kJsonString;
        default:
            return json::kJsonInteger;
    }
}

TEST(OrderGeneratorTest, EveryOrderCarriesEveryKeyInItsForm) {
    const auto orders = manyOrders();
    ASSERT_EQ(orders.size(), 200u);
    const std::regex isoDate(R"(\d{4}-\d\d-\d\d)");
    const std::regex clock(R"(\d\d:\d\d)");
    std::set<size_t> lineCounts;
    for (uint32_t i = 0; i < orders.size(); ++i) {
        const JSONOBJECT& o = *orders[i];
        SCOPED_TRACE("order " + std::to_string(o.GETDWORD("ID")));
        // Ids are consecutive from firstId: the order at index i has id 500 + i.
        EXPECT_EQ(o.GETDWORD("ID"), 500 + i);
        for (const auto& key : test::kHeaderKeys) {
            ASSERT_TRUE(o.find(key.name)) << key.name;
            EXPECT_EQ(o.find(key.name)->JSONTYPE(), typeFor(key.read)) << key.name;
        }
        EXPECT_TRUE(std::regex_match(o.GETSTRING("TANGGAL"), isoDate));
        EXPECT_TRUE(std::regex_match(o.GETSTRING("TGL_KIRIM"), isoDate));
        EXPECT_FALSE(o.GETDATE("TANGGAL").empty());
        const std::string pukul = o.GETSTRING("PUKUL");
        ASSERT_TRUE(std::regex_match(pukul, clock)) << pukul;
        // Comparing as strings is valid because PUKUL has been matched to the fixed HH:MM form, so
        // "07:00" to "20:59" spans the hours 7 to 20.
        EXPECT_GE(pukul, "07:00");
        EXPECT_LE(pukul, "20:59");
        // The texts fit the accounting fields they are written to.
        EXPECT_LE(o.GETSTRING("PO").size(), 30u);
        EXPECT_LE(o.GETSTRING("PEL_NAMA").size(), 60u);
        EXPECT_LE(o.GETSTRING("PEL_ALAMAT").size(), 100u);
        EXPECT_FALSE(o.GETSTRING("PEL_NAMA").empty());

        const auto lines = linesOf(o);
        ASSERT_EQ(lines.size(), o.GETDWORD("totalsaloex"));
        ASSERT_GE(lines.size(), 1u);
        ASSERT_LE(lines.size(), 8u);
        lineCounts.insert(lines.size());
        for (const auto& line : lines) {
            ASSERT_TRUE(line);
            for (const auto& key : test::kLineKeys) {
                ASSERT_TRUE(line->find(key.name)) << key.name;
                EXPECT_EQ(line->find(key.name)->JSONTYPE(), typeFor(key.read)) << key.name;
            }
            EXPECT_LE(line->GETSTRING("STOCK_NON").size(), 30u);
            EXPECT_LE(line->GETSTRING("SATUAN_C").size(), 10u);
            EXPECT_LE(line->GETSTRING("CATATAN").size(), 100u);
            EXPECT_GT(line->GETLONGINT("STOCK_ID"), 0);
        }
    }
    // Two hundred orders should produce all eight line counts from 1 to 8.
    EXPECT_EQ(lineCounts.size(), 8u) << "every line count from 1 to 8 should occur";
}

TEST(OrderGeneratorTest, AmountsAddUpToTheTotals) {
    bool amountAndPercent = false;
    for (const OrderRef& order : manyOrders()) {
        const JSONOBJECT& o = *order;
        SCOPED_TRACE("order " + std::to_string(o.GETDWORD("ID")));
        int64_t gross = 0, lineDiscounts = 0, orderDiscount = 0, vat = 0;
        for (const auto& line : linesOf(o)) {
            // Quantities are whole units: their cents are a multiple of 100.
            EXPECT_EQ(cents(*line, "JUMLAH") % 100, 0);
            // Units times the price in cents: JUMLAH 3.00 gives 300 / 100 = 3 units, HARGA 12.50
            // gives 1250, so the line's gross is 3750 cents.
            const int64_t lineGross = cents(*line, "JUMLAH") / 100 * cents(*line, "HARGA");
            gross += lineGross;
            lineDiscounts += cents(*line, "DISC_NILAI");
            EXPECT_LT(cents(*line, "DISC_NILAI"), lineGross);
            EXPECT_LE(cents(*line, "HARGA_EX2"), cents(*line, "HARGA_EX1"));
            EXPECT_LE(cents(*line, "HARGA_EX1"), cents(*line, "HARGA"));
            orderDiscount += cents(*line, "MAST_DISC");
            vat += cents(*line, "MAST_PPN");
        }
        EXPECT_EQ(cents(o, "TOT_HARGA"), gross);
        EXPECT_EQ(cents(o, "TOT_DISC"), lineDiscounts);
        const int64_t subtotal = gross - lineDiscounts;
        const int64_t amount = cents(o, "DISC_NILAI");
        const int64_t percent = cents(o, "DISC_PERST");
        amountAndPercent = amountAndPercent || (amount > 0 && percent > 0);
        // The amount counts when there is one; otherwise the percent of the net lines.
        EXPECT_EQ(orderDiscount, amount > 0 ? amount : (subtotal * percent + 5000) / 10000);
        EXPECT_EQ(vat, cents(o, "PPN_NILAI"));
        const uint16_t vatKind = o.GETWORD("PPN_TIPE");
        EXPECT_LE(vatKind, 2);
        // VAT kinds 1 and 2 both carry 11%, written as 1100 in cents; kind 0 carries no percent.
        EXPECT_EQ(cents(o, "PPN_PERS"), vatKind == 0 ? 0 : 1100);
        if (vatKind == 1) {
            // Kind 1 works VAT out from the subtotal after the order discount; kind 2 is held only
            // to the sum of the lines' MAST_PPN checked above.
            EXPECT_EQ(vat, ((subtotal - orderDiscount) * 1100 + 5000) / 10000);
        } else if (vatKind == 0) {
            EXPECT_EQ(vat, 0);
        }
    }
    EXPECT_TRUE(amountAndPercent) << "some orders should carry both a discount amount and percent";
}

TEST(OrderGeneratorTest, OrdersFollowEachOtherInTime) {
    const auto orders = manyOrders();
    std::string previous;
    for (const OrderRef& order : orders) {
        // "YYYY-MM-DD HH:MM" sorts as text in time order; previous starts empty, so the first
        // order always passes.
        const std::string moment = order->GETSTRING("TANGGAL") + " " + order->GETSTRING("PUKUL");
        EXPECT_GT(moment, previous);
        EXPECT_GT(order->GETDATE("TGL_KIRIM"), order->GETDATE("TANGGAL"));
        // Delivery falls one to three days after the order day.
        EXPECT_LE(order->GETDATE("TGL_KIRIM"), order->GETDATE("TANGGAL").addDays(3));
        previous = moment;
    }
    EXPECT_EQ(orders.front()->GETDATE("TANGGAL"), kFirstDay);
    // Two hundred orders span more than five days from the first day.
    EXPECT_GT(orders.back()->GETDATE("TANGGAL"), kFirstDay.addDays(5));
}

TEST(OrderGeneratorTest, AmountsAreWrittenWithTwoDecimals) {
    const std::string text = replyDocument(manyOrders());
    const std::regex amount(
        R"re("(TOT_\w+|DISC_\w+|PPN_PERS|PPN_NILAI|JUMLAH|BON_JUMLAH|HARGA\w*|MAST_\w+)":([^,}]*))re");
    size_t seen = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), amount);
         it != std::sregex_iterator(); ++it, ++seen) {
        const std::string value = (*it)[2];
        // Our writer gives a zero amount as 0.
        EXPECT_TRUE(value == "0" ||
                    std::regex_match(value, std::regex(R"([1-9]\d*\.\d\d|0\.\d\d)")))
            << (*it)[0];
    }
    // More than 1600 amounts must have been matched, so the pattern is known to reach the orders
    // and their lines.
    EXPECT_GT(seen, 200u * 8);
}

TEST(OrderGeneratorTest, TheSameOptionsGiveTheSameOrders) {
    const GeneratorOptions base{.seed = 42, .count = 20, .firstId = 7, .firstDay = kFirstDay};
    // Orders are compared as their serialized reply text, which covers every member at once.
    const std::string reference = replyDocument(generateOrders(base));
    const struct {
        const char* name;
        GeneratorOptions options;
        bool same;
    } cases[] = {
        {"same options", base, true},
        {"another seed", {.seed = 43, .count = 20, .firstId = 7, .firstDay = kFirstDay}, false},
        {"another day",
         {.seed = 42, .count = 20, .firstId = 7, .firstDay = kFirstDay.addDays(1)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replyDocument(generateOrders(c.options)) == reference, c.same);
    }
    // Fewer orders are the beginning of the same sequence.
    auto shorter = base;
    // Five orders from the same options must equal the first five of twenty, so the count only
    // cuts the same sequence short.
    shorter.count = 5;
    const auto five = generateOrders(shorter);
    const auto twenty = generateOrders(base);
    EXPECT_EQ(replyDocument(five),
              replyDocument(std::vector<OrderRef>(twenty.begin(), twenty.begin() + 5)));
}

}  // namespace
}  // namespace zv::demo
