// Two importer processes numbering new sales orders into the same tables at the same time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "import/numbering.h"
#include "child_entry.h"
#include "import_harness.h"

namespace zv::import::test {
namespace {

using rt::Value;

constexpr int kOrdersPerProcess = 200;
constexpr int64_t kServerIdBase[] = {100000, 200000};

// One importer: per order the counter is read and held, the header appended, the number stored
// and the counter released, the record id assigned, then the number written. No search for a
// free number: the held counter alone must keep the numbers apart.
int numberOrders(Channel& channel, const std::string& db, int process, rt::Date date) {
    setLockRetryWait(1);
    for (const char* name : {"S_KONTNO", "S_TABLID", "S_SALORD", "S_SALOEX"})
        if (!VOOpenTable(std::string(name) + ".KVX", name, db, true)) return 2;
    channel.send('o');
    if (channel.receive() != 'g') return 7;  // both start together
    int busy = 0, appendRetries = 0;
    for (int i = 0; i < kOrdersPerProcess; ++i) {
        NumberingResult last = KONTNO_GET(5, 0, date, true);
        if (!last.ok()) {
            if (++busy > 100) return 3;
            --i;
            continue;
        }
        const int64_t number = last.value + 1;
        workspace().select("S_SALORD");
        while (!VOAppend(false))
            if (++appendRetries > 100000) return 4;
        VOWait(1);  // the time an importer holds the counter (its search for a free number)
        if (!KontNo_Put(5, 0, date, number).ok()) return 5;
        workspace().select("S_SALORD");
        NumberingResult id = TableID_Assign(true, "ID", 28, "S_TABLID");
        if (!id.ok()) return 6;
        VOFieldPut("NO", Value::integer(number));
        VOFieldPut("TANGGAL", Value::date(date));
        VOFieldPut("KVSO_ID", Value::integer(kServerIdBase[process] + i));
        VOWait(2);  // the rest of an order's work (its lines), with no counter held
    }
    workspace().closeAll();
    std::fprintf(stderr, "process %d: %d counter give-ups, %d append retries\n", process, busy,
                 appendRetries);
    return 0;
}

// args: database folder, process number (0 or 1), date (yyyymmdd).
ZV_CHILD_ENTRY(numberingImporter) {
    ChildContext context;
    Channel channel;
    return numberOrders(channel, args[0], std::stoi(args[1]), rt::Date::fromDtos(args[2]));
}

class NumberingConcurrency : public ImportTest {};

TEST_F(NumberingConcurrency, TwoProcessesNumberDistinctOrdersAndKeepTheCounters) {
    const rt::Date date = rt::Date::fromYmd(2026, 3, 15);
    makeDatabase({.orders = 3, .linesPerOrder = 0, .orderDate = date});
    workspace().closeAll();  // the children start without inherited work areas
    const std::string db = db_;

    const auto start = std::chrono::steady_clock::now();
    {
        ChildProcess first("numberingImporter", {db, "0", date.dtos()});
        ChildProcess second("numberingImporter", {db, "1", date.dtos()});
        ASSERT_EQ(first.channel().receive(), 'o');
        ASSERT_EQ(second.channel().receive(), 'o');
        first.channel().send('g');
        second.channel().send('g');
        EXPECT_EQ(first.wait(), 0);
        EXPECT_EQ(second.wait(), 0);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("orders", 2 * kOrdersPerProcess);
    RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
    std::printf("%d orders by 2 processes in %.2f s\n", 2 * kOrdersPerProcess, seconds);

    engine::Workspace own;
    engine::WorkArea& salord = own.use(db + "S_SALORD.KVX", "", true, true);
    std::set<int64_t> numbers, ids;
    int imported = 0, headers = 0, unmarked = 0, turns = 0;
    int64_t previousBase = 0;
    for (salord.goTop(); !salord.eof(); salord.skip()) {
        if (salord.fieldGet(salord.fieldPos("DBF_VLD")).isBlank()) {
            ++unmarked;  // an append another process overtook
            continue;
        }
        ++headers;
        const int64_t serverId = salord.fieldGet(salord.fieldPos("KVSO_ID")).asInt();
        if (serverId >= kServerIdBase[0]) {
            ++imported;
            const int64_t base = serverId >= kServerIdBase[1] ? kServerIdBase[1] : kServerIdBase[0];
            if (previousBase != 0 && base != previousBase) ++turns;
            previousBase = base;
        }
        EXPECT_TRUE(numbers.insert(salord.fieldGet(salord.fieldPos("NO")).asInt()).second)
            << "NO " << salord.fieldGet(salord.fieldPos("NO")).asInt() << " twice";
        EXPECT_TRUE(ids.insert(salord.fieldGet(salord.fieldPos("ID")).asInt()).second)
            << "ID " << salord.fieldGet(salord.fieldPos("ID")).asInt() << " twice";
    }
    std::printf("%d headers, %d overtaken blank appends, %d changes of process\n", headers,
                unmarked, turns);
    EXPECT_EQ(imported, 2 * kOrdersPerProcess);
    EXPECT_EQ(headers, 3 + 2 * kOrdersPerProcess);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 3 + 2 * kOrdersPerProcess) << "no number skipped";
    EXPECT_EQ(*ids.rbegin(), 3 + 2 * kOrdersPerProcess);

    engine::WorkArea& kontno = own.use(db + "S_KONTNO.KVX", "", true, true);
    ASSERT_TRUE(kontno.setOrder("UNTUK"));
    ASSERT_TRUE(kontno.seek(Value::text("0050002026")));
    EXPECT_EQ(kontno.fieldGet(kontno.fieldPos("LAST_00")), Value::integer(*numbers.rbegin()));
    engine::WorkArea& tablid = own.use(db + "S_TABLID.KVX", "", true, true);
    tablid.goTo(28);
    EXPECT_EQ(tablid.fieldGet(tablid.fieldPos("LAST_ID")), Value::integer(*ids.rbegin()));
    own.closeAll();

    EXPECT_EQ(indexProblems(db), std::vector<std::string>{});
}

}  // namespace
}  // namespace zv::import::test
