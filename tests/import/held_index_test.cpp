// Another program holding an index past the lock patience (a long job of the package): the order
// in progress is taken back whole and reported, and imported once the index is free again.
#include <gtest/gtest.h>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "import/order_import.h"
#include "import_harness.h"
#include "lock_holder.h"

namespace zv::import::test {
namespace {

using rt::Value;
using testsupport::LockHolder;

class HeldIndex : public ImportTest {
  protected:
    int validHeaders() {
        engine::Workspace own;
        engine::WorkArea& salord = own.use(table("S_SALORD.KVX"), "", true, true);
        int valid = 0;
        for (salord.goTop(); !salord.eof(); salord.skip())
            if (!salord.deleted() && !salord.fieldGet(salord.fieldPos("DBF_VLD")).isBlank())
                ++valid;
        return valid;
    }
};

TEST_F(HeldIndex, OrderIsTakenBackWhileTheLinesIndexIsHeldAndImportedAfterwards) {
    const rt::Date date = rt::Date::fromYmd(2026, 3, 15);
    makeDatabase({.orders = 2, .linesPerOrder = 1, .orderDate = date});
    SalesOrder order;
    order.serverId = 61001;
    order.date = date;
    order.header = {{"DBF_VLD", Value::text("MTST")},
                    {"TANGGAL", Value::date(date)},
                    {"KVSO_ID", Value::integer(order.serverId)}};
    order.lines = {{{"DBF_VLD", Value::text("MTST")},
                    {"SALORD_ID", Value::integer(0)},
                    {"TANGGAL", Value::date(date)},
                    {"JUMLAH", Value::integer(3)}}};
    openCycleTables();
    workspace().select("S_SALORD");
    const uint16_t noWidth = VOFieldLen("NO");
    {
        // The header is written, its line cannot be: the index of the lines stays taken.
        LockHolder holder(table("S_SALOEX.KVX"), LockHolder::indexWrite());
        ASSERT_TRUE(holder.held()) << holder.reply();
        const OrderOutcome refused = importOrder(order, noWidth);
        EXPECT_FALSE(refused.imported);
        EXPECT_NE(refused.failure.find("index lock"), std::string::npos) << refused.failure;
        EXPECT_EQ(validHeaders(), 2) << "the order's header was taken back";
    }
    const OrderOutcome imported = importOrder(order, noWidth);
    EXPECT_TRUE(imported.imported) << imported.failure;
    workspace().closeAll();
    EXPECT_EQ(validHeaders(), 3);
    EXPECT_EQ(indexProblems(db_), std::vector<std::string>{});
}

}  // namespace
}  // namespace zv::import::test
