// Import cycles over tables damaged at random, with a fixed seed: random byte changes and
// truncations of each table and index the cycle writes. In every case the program neither
// crashes nor hangs; wherever the checker (kvxcheck's check) reports damage before the cycle,
// the cycle writes nothing to that table, names it in an error line and acknowledges no order
// (every order needs S_SALORD, and new ones with lines need all four tables). Where the checker
// reports nothing, the cycle leaves every index as sound as it found it.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <random>

#include "import/engine/coding.h"
#include "importer_fixture.h"
#include "runtime/runtime_error.h"
#include "table_bytes.h"
#include "table_check.h"

namespace zv::testing {
namespace {

constexpr uint32_t kSeed = 18122026;
constexpr int kCases = 48;  // two of every damage kind on every table
constexpr unsigned kHangSeconds = 60;

using Rng = std::mt19937;

// Changes 1 to 16 bytes at random places in [from, size).
void changeBytes(std::string& bytes, Rng& rng, size_t from) {
    if (bytes.size() <= from) return;
    const int n = std::uniform_int_distribution<int>(1, 16)(rng);
    std::uniform_int_distribution<size_t> where(from, bytes.size() - 1);
    for (int i = 0; i < n; ++i) {
        const size_t at = where(rng);
        bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(rng));
    }
}

struct DamageKind {
    const char* name;
    const char* extension;  // of the file damaged: the table or its index
    void (*apply)(std::string& bytes, Rng& rng);
};

const DamageKind kKinds[] = {
    {"bytes changed anywhere in the table", ".KVX",
     [](std::string& b, Rng& r) { changeBytes(b, r, 0); }},
    {"table cut at a random byte", ".KVX",
     [](std::string& b, Rng& r) {
         b.resize(std::uniform_int_distribution<size_t>(0, b.size() - 1)(r));
     }},
    {"whole records cut from the table's end", ".KVX",
     [](std::string& b, Rng& r) {
         const auto* p = reinterpret_cast<const uint8_t*>(b.data());
         const size_t header = engine::coding::getLe16(p + 8);
         const size_t record = engine::coding::getLe16(p + 10);
         const size_t records = (b.size() - header) / record;
         const size_t cut = std::uniform_int_distribution<size_t>(2, records / 2 + 2)(r);
         b.resize(header + (records - std::min(cut, records)) * record + 1);
         b.back() = 0x1A;
     }},
    {"bytes changed anywhere in the index", ".CDX",
     [](std::string& b, Rng& r) { changeBytes(b, r, 0); }},
    {"bytes changed in the index's tree pages", ".CDX",
     [](std::string& b, Rng& r) { changeBytes(b, r, 1024); }},
    {"index cut at a random byte", ".CDX",
     [](std::string& b, Rng& r) {
         b.resize(std::uniform_int_distribution<size_t>(0, b.size() - 1)(r));
     }},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
const char* const kTables[] = {"S_KONTNO", "S_TABLID", "S_SALORD", "S_SALOEX"};

// Stops a hung case: the process ends and the case fails.
#ifdef _WIN32
class HangGuard {
  public:
    HangGuard()
        : watch_([this] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, std::chrono::seconds(kHangSeconds), [this] { return done_; }))
                  std::_Exit(14);
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        watch_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watch_;
};
#else
class HangGuard {
  public:
    HangGuard() { ::alarm(kHangSeconds); }
    ~HangGuard() { ::alarm(0); }
};
#endif

class DamagedCycle : public ImporterFixture, public ::testing::WithParamInterface<int> {
  protected:
    // What the checker says of each written table: damaged or not.
    std::map<std::string, bool> checkerFindings() {
        std::map<std::string, bool> damaged;
        for (const char* table : kTables) {
            try {
                for (const auto& r : tools::checkTable(stdb() + table + ".KVX"))
                    damaged[table] = damaged[table] || !r.ok;
            } catch (const rt::RuntimeError&) {
                damaged[table] = true;  // kvxcheck prints the error and fails
            }
        }
        return damaged;
    }
};

TEST_P(DamagedCycle, NoWriteLandsInATableTheCheckerReportsDamaged) {
    const int c = GetParam();
    Rng rng(kSeed + static_cast<uint32_t>(c));
    const DamageKind& kind = kKinds[c % kKindCount];
    std::string table = kTables[(c / kKindCount) % 4];
    // S_TABLID has no index: its cases damage the table instead.
    const std::string extension =
        table == "S_TABLID" && std::string(kind.extension) == ".CDX" ? ".KVX" : kind.extension;
    SCOPED_TRACE(table + extension + ": " + kind.name + " (case " + std::to_string(c) + ")");

    makeDatabase({.orders = 40, .linesPerOrder = 2});
    const std::string damagedFile = stdb() + table + extension;
    std::string bytes = fileBytes(damagedFile);
    kind.apply(bytes, rng);
    writeBytes(damagedFile, bytes);

    const std::map<std::string, bool> before = checkerFindings();
    std::map<std::string, std::string> filesBefore;
    for (const char* t : kTables)
        for (const char* ext : {".KVX", ".CDX"})
            filesBefore[t + std::string(ext)] = fileBytes(stdb() + t + ext);

    // Two new orders with lines and one delivered before (its header is record 3).
    server->queueOrders({orderFromJson(orderJson(61001, 2)), orderFromJson(orderJson(61002, 1)),
                         orderFromJson(orderJson(50003, 1))});
    {
        HangGuard guard;
        openWindow();
        clickStart(folder);
    }

    bool anyDamaged = false;
    for (const auto& [t, damaged] : before) {
        if (!damaged) continue;
        anyDamaged = true;
        EXPECT_EQ(fileBytes(stdb() + t + ".KVX"), filesBefore[t + ".KVX"]) << t;
        EXPECT_EQ(fileBytes(stdb() + t + ".CDX"), filesBefore[t + ".CDX"]) << t;
        bool named = false;
        for (const std::string& line : errorLines()) named |= line.find(t) != std::string::npos;
        EXPECT_TRUE(named) << t << ": " << ::testing::PrintToString(lines());
    }
    if (anyDamaged) {
        EXPECT_EQ(server->requestCount("/kvphp/updatesalord.php"), 0u)
            << ::testing::PrintToString(lines());
        EXPECT_EQ(server->queue().size(), 3u);
    } else {
        for (const char* t : kTables)
            for (const auto& r : tools::checkTable(stdb() + t + ".KVX"))
                EXPECT_TRUE(r.ok) << r.line();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, DamagedCycle, ::testing::Range(0, kCases));

}  // namespace
}  // namespace zv::testing
