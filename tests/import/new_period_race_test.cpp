// The first orders of a new period, entered at the same moment by the importer and by a user of
// the accounting package (kvxsim, a process of its own), on tables that have no counter record
// for the period yet: both create one, and exactly one may survive, or two numbers repeat.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/engine/workspace.h"
#include "import/functions.h"
#include "import/order_import.h"
#include "child_entry.h"
#include "import_harness.h"
#include "sim_process.h"

namespace zv::import::test {
namespace {

using rt::Value;

constexpr int kRounds = 50;
constexpr int kOrdersEach = 2;
constexpr int kFirstYear = 2031;

// kvxsim entering kOrdersEach orders dated `date`, its tables open, waiting for its go.
tools::SimProcess startSimulator(const std::string& db, rt::Date date, int64_t division) {
    char dated[16];
    std::snprintf(dated, sizeof dated, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return tools::SimProcess(
        ZV_KVXSIM, {"--db", db, "--orders", std::to_string(kOrdersEach), "--lines", "0", "--date",
                    dated, "--division", std::to_string(division)});
}

// The importer: kOrdersEach new orders dated `date`, after the go.
int importOrders(Channel& channel, const std::string& db, rt::Date date, int64_t division,
                 uint32_t firstServerId) {
    setLockRetryWait(500);  // the program's own patience, not the harness's short one
    for (const char* name : {"S_KONTNO", "S_TABLID", "S_SALORD", "S_SALOEX"})
        if (!VOOpenTable(std::string(name) + ".KVX", name, db, true)) return 2;
    workspace().select("S_SALORD");
    const uint16_t noWidth = VOFieldLen("NO");
    channel.send('o');
    if (channel.receive() != 'g') return 3;
    for (uint32_t i = 0; i < kOrdersEach; ++i) {
        SalesOrder order;
        order.serverId = firstServerId + i;
        order.date = date;
        order.division = division;
        order.header = {{"DBF_VLD", Value::text("MTST")},
                        {"DIVISI_ID", Value::integer(division)},
                        {"TANGGAL", Value::date(date)},
                        {"KVSO_ID", Value::integer(order.serverId)}};
        const OrderOutcome outcome = importOrder(order, noWidth);
        if (!outcome.imported) {
            std::fprintf(stderr, "importer: %s\n", outcome.failure.c_str());
            return 4;
        }
    }
    workspace().closeAll();
    return 0;
}

// args: database folder, date (yyyymmdd), division, first server id, numbering period, per
// division (0 or 1).
ZV_CHILD_ENTRY(periodImporter) {
    ChildContext context(static_cast<uint16_t>(std::stoi(args[4])), args[5] == "1");
    Channel channel;
    return importOrders(channel, args[0], rt::Date::fromDtos(args[1]), std::stoll(args[2]),
                        static_cast<uint32_t>(std::stoul(args[3])));
}

class NewPeriodRace : public ImportTest {};

TEST_F(NewPeriodRace, ImporterAndPackageUserStartingAPeriodKeepOneCounterAndDistinctNumbers) {
    struct Rule {
        const char* name;
        int period;
        bool perDivision;
        int64_t division;     // of every order
        const char* counter;  // field of the 15 March counter; none without a period
    } rules[] = {
        {"day", 1, false, 0, "LAST_0315"},
        {"month", 2, false, 0, "LAST_03"},
        {"year", 3, false, 0, "LAST_00"},
        {"year per division", 3, true, 2, "LAST_00"},
        // No period in the key: numbers run on across the years, taken under the lock of the
        // year's counter record, which stores nothing; the header's number must be committed
        // before that lock is released.
        {"no period", 0, false, 0, nullptr},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        context_.WNOSECARA = static_cast<uint16_t>(rule.period);
        context_.LNOPERDIVISI = rule.perDivision;
        makeDatabase({.noSecara = rule.period,
                      .noDivisi = rule.perDivision,
                      .orders = 2,
                      .linesPerOrder = 0,
                      .dailyCounters = rule.period == 1});
        for (int round = 0; round < kRounds; ++round) {
            const rt::Date date = rt::Date::fromYmd(kFirstYear + round, 3, 15);
            tools::SimProcess simulator = startSimulator(db_, date, rule.division);
            ASSERT_TRUE(simulator.ready());
            const std::string db = db_;
            const uint32_t serverIds = 700000 + 10 * round;
            ChildProcess importer("periodImporter",
                                  {db, date.dtos(), std::to_string(rule.division),
                                   std::to_string(serverIds), std::to_string(rule.period),
                                   rule.perDivision ? "1" : "0"});
            ASSERT_EQ(importer.channel().receive(), 'o');
            simulator.go();
            importer.channel().send('g');
            ASSERT_EQ(importer.wait(), 0) << "round " << round;
            ASSERT_EQ(simulator.finish(), 0) << "round " << round << "\n" << simulator.output();
        }

        engine::Workspace own;
        engine::WorkArea& kontno = own.use(table("S_KONTNO.KVX"), "", true, true);
        std::map<int64_t, int> countersPerYear;
        std::map<int64_t, int64_t> lastPerYear;
        for (kontno.goTop(); !kontno.eof(); kontno.skip()) {
            const int64_t year = kontno.fieldGet(kontno.fieldPos("TAHUN")).asInt();
            if (kontno.deleted() || year < kFirstYear) continue;
            EXPECT_EQ(kontno.fieldGet(kontno.fieldPos("UNTUK")), Value::integer(5));
            EXPECT_EQ(kontno.fieldGet(kontno.fieldPos("DIVISI_ID")), Value::integer(rule.division));
            ++countersPerYear[year];
            if (rule.counter)
                lastPerYear[year] = kontno.fieldGet(kontno.fieldPos(rule.counter)).asInt();
        }
        // Numbers count per year, or across all years without a period (key 0).
        engine::WorkArea& salord = own.use(table("S_SALORD.KVX"), "", true, true);
        std::map<int64_t, std::set<int64_t>> numbersPerKey;
        std::set<int64_t> ids;
        for (salord.goTop(); !salord.eof(); salord.skip()) {
            if (salord.deleted() || salord.fieldGet(salord.fieldPos("DBF_VLD")).isBlank()) continue;
            const int64_t no = salord.fieldGet(salord.fieldPos("NO")).asInt();
            const int64_t year = salord.fieldGet(salord.fieldPos("TANGGAL")).asDate().year();
            EXPECT_TRUE(ids.insert(salord.fieldGet(salord.fieldPos("ID")).asInt()).second);
            const int64_t key = rule.counter ? year : 0;
            EXPECT_TRUE(numbersPerKey[key].insert(no).second) << "NO " << no << " twice in " << key;
        }
        own.closeAll();
        EXPECT_EQ(ids.size(), 2u + 2u * kOrdersEach * kRounds);
        for (int round = 0; round < kRounds; ++round) {
            const int64_t year = kFirstYear + round;
            EXPECT_EQ(countersPerYear[year], 1) << year;
            if (!rule.counter) continue;
            EXPECT_EQ(numbersPerKey[year].size(), 2u * kOrdersEach) << year;
            if (!numbersPerKey[year].empty()) {
                EXPECT_EQ(lastPerYear[year], *numbersPerKey[year].rbegin()) << year;
            }
        }
        EXPECT_EQ(indexProblems(db_), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace zv::import::test
