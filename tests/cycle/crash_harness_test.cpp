// The importer stopped dead at every single write of a cycle, then run again with the same reply:
// the package must end with every order exactly once, as it would without the crash.
//
// The cycle (cycle_once, a process of its own) imports a new order with lines, re-delivers an
// imported one, and imports an order of a year without counter record. It runs once without a
// crash to learn its writes and the reference tables; then, for every write N, on a fresh copy
// of the database: a run that stops with _exit just before write N, kvxcheck at once (the table
// of crash points records which leave an index the package cannot use), a normal run, and the
// checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "importer_fixture.h"
#include "order_generator.h"
#include "platform/fault_injection.h"
#include "spawned_process.h"

namespace zv::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
};

// Runs `args` with `env` ("NAME=value") added to this process's environment; its standard
// output captured.
ProgramRun runProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
    testsupport::SpawnOptions options{.pipeOutput = true};
    for (const std::string& e : env)
        options.environment.emplace_back(e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
    testsupport::SpawnedProcess program(args.front(), {args.begin() + 1, args.end()}, options);
    EXPECT_TRUE(program.started()) << args.front();
    ProgramRun run;
    run.out = program.readAll();
    run.status = program.wait();
    return run;
}

// The orders the package sees: every live header with the validity mark, by its server id (or,
// for the package's own orders, its record id), with its live lines, each as text without the
// values that legitimately differ between runs (record ids, numbers, times, lock marks).
using Orders = std::map<std::string, std::multiset<std::string>>;

const std::set<std::string> kVarying = {"ID",         "NO",        "SALORD_ID", "JAM_INPUT",
                                        "KUNCI_OLEH", "TGL_KUNCI", "JAM_KUNCI"};

std::string asText(const Record& r) {
    std::string text;
    for (const auto& [name, value] : r.fields) {
        if (kVarying.count(name)) continue;
        text += name + "=";
        if (value.isNumeric())
            text += std::to_string(value.asDouble());
        else if (value.type() == rt::Type::Date)
            text += value.asDate().dtos();
        else if (value.type() == rt::Type::Text)
            text += value.asText();
        text += ";";
    }
    return text;
}

// Reads the package's view of the orders and checks what must hold whatever happened: no live
// record without the mark, server ids, record ids and numbers (per year) distinct, every live
// line under a valid header.
Orders packageOrders(const std::string& stdb, std::vector<std::string>& faults) {
    Orders orders;
    std::set<int64_t> ids, serverIds;
    std::set<std::pair<int64_t, int64_t>> numbers;
    std::map<int64_t, std::string> byId;
    for (const Record& h : readTable(stdb + "S_SALORD.KVX")) {
        if (h.deleted) continue;
        const std::string where = "header " + std::to_string(h.recno);
        if (h.text("DBF_VLD") != "MTST") {
            faults.push_back(where + " is live without the validity mark");
            continue;
        }
        if (!ids.insert(h.num("ID")).second) faults.push_back(where + ": ID twice");
        if (!numbers.insert({h["TANGGAL"].asDate().year(), h.num("NO")}).second)
            faults.push_back(where + ": NO twice");
        const int64_t serverId = h.num("KVSO_ID");
        if (serverId != 0 && !serverIds.insert(serverId).second)
            faults.push_back(where + ": KVSO_ID twice");
        const std::string key =
            serverId != 0 ? "SO " + std::to_string(serverId) : "own " + std::to_string(h.num("ID"));
        orders[key].insert("header " + asText(h));
        byId[h.num("ID")] = key;
    }
    for (const Record& l : readTable(stdb + "S_SALOEX.KVX")) {
        if (l.deleted) continue;
        const std::string where = "line " + std::to_string(l.recno);
        if (l.text("DBF_VLD") != "MTST") {
            faults.push_back(where + " is live without the validity mark");
            continue;
        }
        auto header = byId.find(l.num("SALORD_ID"));
        if (header == byId.end())
            faults.push_back(where + " has no valid header");
        else
            orders[header->second].insert("line " + asText(l));
    }
    return orders;
}

// What the package sees right after a crash: each order as it was before the cycle or as the
// cycle leaves it, or (only an order the cycle writes) not at all while its header is unmarked;
// never a mix. Records without the mark and lines of an unmarked header are ignored by the
// package, so they may be there now; numbers and ids must still be distinct.
void expectOldOrNew(const Orders& seen, const Orders& before, const Orders& after) {
    for (const auto& [key, records] : seen) {
        auto old = before.find(key);
        auto now = after.find(key);
        EXPECT_TRUE((old != before.end() && old->second == records) ||
                    (now != after.end() && now->second == records))
            << key << " is neither the order as it was nor as it is written";
    }
    for (const auto& [key, records] : before)
        if (!seen.count(key) && after.at(key) == records)
            ADD_FAILURE() << key << ", which the cycle does not write, is not seen";
}

// "<kind> <file> <offset> <length>" of a line of the write log.
std::string writeShown(const std::string& logLine) {
    std::vector<std::string> parts;
    std::istringstream in(logLine);
    for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
    if (parts.size() < 5) return logLine;
    return parts[1] + " " + fs::path(parts[2]).filename().string() + " " + parts[3] + " " +
           parts[4];
}

// What kvxcheck says of the index right after a crash: "clean"; "keys: ..." when the trees hold
// but a record's key is missing or one too many (a seek misses that record until recovery);
// "tree: ..." when a tree itself is broken.
std::string checkVerdict(const ProgramRun& check) {
    if (check.status == 0) return "clean";
    std::string keys, tree;
    std::istringstream lines(check.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("FAILED") == std::string::npos) continue;
        std::string problems = line.substr(line.find(';') + 1);
        // Key mismatches; everything else the checker finds is the tree's own structure.
        for (const char* mismatch : {"its key is not in the tag", "records meet its condition"})
            for (size_t at; (at = problems.find(mismatch)) != std::string::npos;)
                problems.erase(at, std::string(mismatch).size());
        const bool structural =
            problems.find_first_not_of(" ;,0123456789record:tagholdskey") != std::string::npos;
        (structural ? tree : keys) = line.substr(0, line.find(':'));
    }
    if (!tree.empty()) return "tree: " + tree;
    return keys.empty() ? "kvxcheck failed: " + check.out : "keys: " + keys;
}

class CrashHarness : public ImporterFixture {
  protected:
    void SetUp() override {
        server = std::make_unique<demo::OrderServer>(demo::ServerOptions{.redeliver = true});
        server->queueOrders({orderFromJson(orderJson(60001, 3)),
                             orderFromJson(orderJson(50002, 2, {{"PO", "\"AGAIN\""}})),
                             orderFromJson(orderJson(60002, 2, {{"TANGGAL", "\"2027-01-05\""}}))});
        template_ = folder + "/template";
        tools::makeDemoDatabase(template_, {.kvSo = "http://" + server->location(),
                                            .orders = 3,
                                            .handEntered = 1,
                                            .linesPerOrder = 2});
    }
    // A fresh copy of the template database; returns its ST_DB folder.
    std::string freshCopy(const std::string& name) {
        const fs::path to = fs::path(folder) / name;
        fs::remove_all(to);
        fs::copy(template_, to, fs::copy_options::recursive);
        return (to / "ST_DB").string() + "/";
    }
    ProgramRun cycle(const std::string& stdb, const std::vector<std::string>& env = {}) {
        return runProgram({ZV_CYCLE_ONCE, stdb}, env);
    }
    std::string template_;
};

TEST_F(CrashHarness, EveryWriteOfACycle) {
    // The reference: the same cycle without a crash, its writes logged.
    const std::string log = folder + "/writes.log";
    const std::string clean = freshCopy("clean");
    const ProgramRun first = cycle(clean, {"ZV_CRASH_AT_WRITE_LOG=" + log});
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_NE(first.out.find("Update SO Records: 3"), std::string::npos) << first.out;
    std::vector<std::string> writes;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) writes.push_back(line);
    }
    ASSERT_GT(writes.size(), 10u);
    std::vector<std::string> faults;
    const Orders reference = packageOrders(clean, faults);
    ASSERT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    ASSERT_EQ(reference.size(), 6u);  // 3 web orders in the database, 1 hand-entered, 2 new
    const Orders before = packageOrders(template_ + "/ST_DB/", faults);

    std::ostringstream table;
    table << "crash point | write (file offset length) | kvxcheck right after\n";
    int unusable = 0, brokenTrees = 0;
    for (size_t n = 1; n <= writes.size(); ++n) {
        SCOPED_TRACE("crash before write " + std::to_string(n) + ": " + writes[n - 1]);
        const std::string stdb = freshCopy("crash");
        const ProgramRun crashed = cycle(stdb, {"ZV_CRASH_AT_WRITE=" + std::to_string(n)});
        ASSERT_EQ(crashed.status, platform::kCrashExitCode) << crashed.out;
        std::vector<std::string> meanwhile;
        expectOldOrNew(packageOrders(stdb, meanwhile), before, reference);
        for (const std::string& fault : meanwhile)
            if (fault.find("twice") != std::string::npos) ADD_FAILURE() << fault;
        const ProgramRun check = runProgram({ZV_KVXCHECK, stdb});
        const std::string verdict = checkVerdict(check);
        if (verdict.rfind("tree", 0) == 0) ++brokenTrees;
        if (verdict != "clean") ++unusable;
        table << n << " | " << writeShown(writes[n - 1]) << " | " << verdict;

        const ProgramRun again = cycle(stdb);
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_NE(again.out.find("Update SO Records: 3"), std::string::npos) << again.out;
        // What the crash left in an index is mended at the open and said in one line.
        const bool mended = again.out.find("was mended") != std::string::npos;
        if (verdict != "clean") {
            EXPECT_TRUE(mended) << again.out;
        }
        table << (mended ? " | mended at the next open" : "");
        const ProgramRun after = runProgram({ZV_KVXCHECK, stdb});
        EXPECT_EQ(after.status, 0) << after.out;
        faults.clear();
        const Orders got = packageOrders(stdb, faults);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        EXPECT_TRUE(got == reference) << "the orders differ from the run without crash";
        table << "\n";
        if (::testing::Test::HasFailure()) break;  // one failing point says enough
    }
    std::cout << table.str() << writes.size() << " crash points; " << unusable
              << " leave an index that does not match its table until the importer runs again, "
              << brokenTrees << " of them a broken tree\n";
}

// The importer killed at random moments of its cycles: 100 kills while 3,000 generated orders
// are served in batches of 300, then cycles until nothing is pending; the tables must end as the
// same orders imported without a kill. (Ten batches leave room for kills that land after a
// cycle's acknowledgement: a fast cycle acknowledges early.) Long (a few minutes): runs only when ZV_KILL_LOOP is set
// (scripts/killloop).
TEST_F(CrashHarness, RandomKillLoop) {
    if (!std::getenv("ZV_KILL_LOOP")) GTEST_SKIP() << "set ZV_KILL_LOOP=1 (scripts/killloop)";
    constexpr uint32_t kOrders = 3000;
    constexpr int kKills = 100;
    int killedCount = 0;
    const auto generated = demo::generateOrders(
        {.seed = 7, .count = kOrders, .firstDay = rt::Date::fromYmd(2026, 3, 16)});

    // Runs cycles until the server has nothing left; with `kills`, cycles are killed after a
    // random part of the shortest cycle of the run without kills. Returns the ST_DB folder.
    auto importAll = [&](const std::string& name, int kills, double& cycleTime) {
        server = std::make_unique<demo::OrderServer>(demo::ServerOptions{.batch = 300});
        server->queueOrders(generated);
        const fs::path base = fs::path(folder) / name;
        fs::remove_all(base);
        tools::makeDemoDatabase(base.string(), {.kvSo = "http://" + server->location(),
                                                .orders = 3,
                                                .handEntered = 1,
                                                .linesPerOrder = 2});
        const std::string stdb = (base / "ST_DB").string() + "/";
        std::mt19937 draw(11);
        int killed = 0, cycles = 0;
        while (server->queue().size() > 0 || killed < kills) {
            if (server->queue().size() == 0) break;
            ++cycles;
            const auto start = std::chrono::steady_clock::now();
            testsupport::SpawnedProcess run(ZV_CYCLE_ONCE, {stdb},
                                            {.outputFile = testsupport::kNullDevice});
            EXPECT_TRUE(run.started());
            // Cycles die somewhere before their acknowledgement, every sixteenth is let through:
            // the kills are spread over the whole import.
            std::uniform_real_distribution<double> part(0.0, 1.0);
            if (killed < kills && cycles % 16 != 0) {
                std::this_thread::sleep_for(
                    std::chrono::duration<double>(0.8 * part(draw) * cycleTime));
                if (!run.waitFor(std::chrono::milliseconds(0))) {
                    run.kill();
                    ++killed;
                }
            }
            const int status = run.wait();  // -1 when killed
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (status != -1) {
                EXPECT_EQ(status, 0);
                if (kills == 0) cycleTime = std::min(cycleTime, took);
            }
            if (cycles > 20 * kills + 100) {
                ADD_FAILURE() << "no end after " << cycles << " cycles";
                break;
            }
        }
        std::cout << name << ": " << cycles << " cycles, " << killed << " killed\n";
        killedCount = killed;
        return stdb;
    };
    double cycleTime = 1e9;
    const std::string clean = importAll("clean", 0, cycleTime);
    std::vector<std::string> faults;
    const Orders reference = packageOrders(clean, faults);
    ASSERT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    ASSERT_EQ(reference.size(), kOrders + 4);

    const std::string killed = importAll("killed", kKills, cycleTime);
    EXPECT_EQ(killedCount, kKills);
    const ProgramRun check = runProgram({ZV_KVXCHECK, killed});
    EXPECT_EQ(check.status, 0) << check.out;
    const Orders got = packageOrders(killed, faults);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    size_t differing = 0;
    for (const auto& [key, records] : reference) {
        auto it = got.find(key);
        if (it == got.end() || it->second != records) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "orders that differ from the run without kills";
    EXPECT_EQ(got.size(), reference.size());
}

}  // namespace
}  // namespace zv::testing
