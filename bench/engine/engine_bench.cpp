// Table engine throughput, shared mode with locking on, on one table with three tags.
//
//   engine_bench [N] [--scale] [--data DIR]
//
// Table BENCH.KVX: ID N(10,0), KODE C(8), NAMA C(20), TGL D, NILAI N(12,2); structural index
// with tags ID (key ID, numeric), KODENAMA (key KODE + NAMA, character, 28 bytes) and TGL (key
// TGL, date). Opened shared; every change is made under a record lock and every index access
// under the index lock, as with other users on the files.
//
// Phases (N = 50,000 by default): N appends (append, five field writes, unlock = commit), N
// random exact seeks on ID, N key changes (go to a random record, lock it, write ID, KODE and
// TGL, unlock), then one full skip through each tag, then the durability costs: key changes
// with the write journal unflushed and flushed per line, and WorkArea::flush. With --scale: the cost per append and per
// seek on a table of 1,000,000 records against one of 10,000 (built once under DIR, default
// /work/main/bench-data, and copied before the appends so the base stays at its size).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/engine/workspace.h"
#include "platform/fault_injection.h"
#include "runtime/settings.h"

namespace {

using namespace zv::engine;
using zv::rt::Value;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of this process (user + system), which a busy machine does not inflate.
double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}
double g_cpuMark = 0;

void report(const char* what, long ops, double secs) {
    double cpu = cpuSeconds() - g_cpuMark;
    std::printf("  %-44s %8ld ops %7.3f s %9.0f ops/s %8.2f us/op (cpu %7.2f us/op)\n", what, ops,
                secs, ops / secs, secs * 1e6 / ops, cpu * 1e6 / ops);
    g_cpuMark = cpuSeconds();
}

void createTable(const std::string& path) {
    fs::remove(path);
    fs::path cdx(path);
    cdx.replace_extension(".CDX");
    fs::remove(cdx);
    Workspace ws;
    ws.create(path, {{"ID", 'N', 10, 0},
                     {"KODE", 'C', 8, 0},
                     {"NAMA", 'C', 20, 0},
                     {"TGL", 'D', 8, 0},
                     {"NILAI", 'N', 12, 2}});
    WorkArea& a = ws.use(path, "", false, false);
    TagDef id, kode, tgl;
    id.name = "ID", id.key = "ID";
    kode.name = "KODENAMA", kode.key = "KODE + NAMA";
    tgl.name = "TGL", tgl.key = "TGL";
    a.addTag(id);
    a.addTag(kode);
    a.addTag(tgl);
}

void fill(WorkArea& a, int64_t id, std::mt19937& rng) {
    a.fieldPut(1, Value::integer(id));
    a.fieldPut(2, Value::text("K" + std::to_string(rng() % 5000)));
    a.fieldPut(3, Value::text("NAMA " + std::to_string(rng() % 100000)));
    a.fieldPut(4, Value::date(zv::rt::Date::fromYmd(2020, 1, 1).addDays(rng() % 2500)));
    a.fieldPut(5, Value::floating((rng() % 10000000) / 100.0, 2));
}

// Appends `n` records with ids from `firstId`; returns seconds.
double appendRecords(WorkArea& a, long n, int64_t firstId, std::mt19937& rng) {
    auto t = Clock::now();
    g_cpuMark = cpuSeconds();
    for (long i = 0; i < n; ++i) {
        if (!a.append(true)) {
            std::fprintf(stderr, "append refused\n");
            std::exit(1);
        }
        fill(a, firstId + i, rng);
        a.unlockAll();
    }
    return seconds(t);
}

// Goes to a random record of the first `n` and locks it; returns its number.
uint32_t lockRandom(WorkArea& a, long n, std::mt19937& rng) {
    uint32_t r = 1 + rng() % uint32_t(n);
    a.goTo(r);
    a.rlock(r);
    return r;
}

double seekRecords(WorkArea& a, long n, int64_t maxId, std::mt19937& rng) {
    a.setOrder("ID");
    auto t = Clock::now();
    g_cpuMark = cpuSeconds();
    long found = 0;
    for (long i = 0; i < n; ++i) found += a.seek(Value::integer(1 + int64_t(rng() % maxId)));
    double s = seconds(t);
    if (found != n) std::fprintf(stderr, "  (only %ld of %ld seeks found)\n", found, n);
    return s;
}

void mainPhases(const std::string& dir, long n) {
    std::string path = dir + "/BENCH.KVX";
    createTable(path);
    Workspace ws;
    WorkArea& a = ws.use(path, "", /*shared=*/true, /*readOnly=*/false);
    std::mt19937 rng(42);
    std::printf(
        "Table BENCH.KVX: ID N(10,0), KODE C(8), NAMA C(20), TGL D, NILAI N(12,2);\n"
        "tags ID (ID, numeric 8), KODENAMA (KODE + NAMA, character 28), TGL (TGL, date 8).\n"
        "Shared open, record locks, index lock per operation.\n");
    report("append + 5 field writes + commit", n, appendRecords(a, n, 1, rng));
    report("exact seek on ID (random existing key)", n, seekRecords(a, n, n, rng));
    a.setOrder("");
    auto t = Clock::now();
    g_cpuMark = cpuSeconds();
    for (long i = 0; i < n; ++i) {
        uint32_t r = lockRandom(a, n, rng);
        a.fieldPut(1, Value::integer(n + 1 + i));
        a.fieldPut(2, Value::text("C" + std::to_string(rng() % 5000)));
        a.fieldPut(4, Value::date(zv::rt::Date::fromYmd(2021, 1, 1).addDays(rng() % 2500)));
        a.unlock(r);
    }
    report("key change (ID, KODE, TGL) under record lock", n, seconds(t));
    for (const char* tag : {"ID", "KODENAMA", "TGL"}) {
        a.setOrder(tag);
        t = Clock::now();
        g_cpuMark = cpuSeconds();
        long count = 0;
        for (a.goTop(); !a.eof(); a.skip(1)) ++count;
        std::string what = std::string("full skip through tag ") + tag;
        report(what.c_str(), count, seconds(t));
    }
}

// Key changes on the table the main phases left, with the write journal as it is by default
// (written before each change, no flush), then with a flush of each journal line; and the cost
// of WorkArea::flush after a cycle-sized batch of changes, and after none.
void durabilityPhases(const std::string& dir, long n) {
    // Each flushed journal line waits for the disk: fewer of those keep the run short.
    const long unsynced = std::min(n, 2000L), synced = std::min(n, 200L);
    std::printf("Durability (key changes; journal in %s):\n", dir.c_str());
    std::mt19937 rng(7);
    uint64_t journalWrites = 0, journalBytes = 0, indexWrites = 0;
    zv::platform::setFileChangeObserver([&](const zv::platform::FileChange& c) {
        if (c.kind != zv::platform::FileChangeKind::Write) return;
        if (fs::path(c.path).extension() == ".jnl")
            ++journalWrites, journalBytes += c.length;
        else if (fs::path(c.path).extension() == ".CDX")
            ++indexWrites;
    });
    for (bool sync : {false, true}) {
        EngineOptions options;
        options.journalFolder = dir;
        options.journalSync = sync;
        Workspace ws(options);
        WorkArea& a = ws.use(dir + "/BENCH.KVX", "", true, false);
        journalWrites = journalBytes = indexWrites = 0;
        const long changes = sync ? synced : unsynced;
        auto t = Clock::now();
        g_cpuMark = cpuSeconds();
        for (long i = 0; i < changes; ++i) {
            uint32_t r = lockRandom(a, n, rng);
            a.fieldPut(1, Value::integer(3 * n + (sync ? unsynced : 0) + i));
            a.unlock(r);
        }
        report(sync ? "key change (ID), journal flushed per line" : "key change (ID), journal",
               changes, seconds(t));
        std::printf("    per change: %.1f journal writes (%.0f bytes), %.1f index writes\n",
                    double(journalWrites) / changes, double(journalBytes) / changes,
                    double(indexWrites) / changes);
    }
    zv::platform::clearFileChangeObserver();

    Workspace ws;
    WorkArea& a = ws.use(dir + "/BENCH.KVX", "", true, false);
    const int batches = 20, perBatch = 25;
    double flushSecs = 0;
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < perBatch; ++i) {
            uint32_t r = lockRandom(a, n, rng);
            a.fieldPut(3, Value::text("FLUSH " + std::to_string(b * perBatch + i)));
            a.unlock(r);
        }
        auto t = Clock::now();
        a.flush();
        flushSecs += seconds(t);
    }
    g_cpuMark = cpuSeconds();
    report("flush (table + index) after 25 changes", batches, flushSecs);
    auto t = Clock::now();
    g_cpuMark = cpuSeconds();
    for (int i = 0; i < 10000; ++i) a.flush();
    report("flush with nothing written since", 10000, seconds(t));
}

// Reads a file through once, so that measurements meet it in the page cache as a working
// table would be, not fresh from a copy.
void warm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

struct Cost {
    double append, seek;        // wall seconds per operation
    double appendCpu, seekCpu;  // processor seconds per operation
};

// Cost per append and per seek on a table of `records` records.
Cost perOpCost(const std::string& base, long records, long ops) {
    if (!fs::exists(base)) {
        std::printf("  building %s with %ld records (once)...\n", base.c_str(), records);
        fflush(stdout);
        createTable(base);
        Workspace ws;
        WorkArea& a = ws.use(base, "", true, false);
        std::mt19937 rng(7);
        appendRecords(a, records, 1, rng);
    }
    // One work copy per size: the key-order check runs once per program run and file name.
    fs::path work = fs::path(base).parent_path() / ("WORK" + std::to_string(records) + ".KVX");
    fs::copy_file(base, work, fs::copy_options::overwrite_existing);
    fs::path baseCdx(base), workCdx(work);
    baseCdx.replace_extension(".CDX");
    workCdx.replace_extension(".CDX");
    fs::copy_file(baseCdx, workCdx, fs::copy_options::overwrite_existing);
    warm(work);
    warm(workCdx);
    Workspace ws;
    WorkArea& a = ws.use(work.string(), "", true, false);
    std::mt19937 rng(11);
    Cost c{};
    // The one-time check of character-key order runs before the first write; time it apart.
    auto check = Clock::now();
    a.canWrite();
    std::printf("  %ld records: first-write key-order check %.3f s\n", records, seconds(check));
    double cpu = cpuSeconds();
    c.seek = seekRecords(a, ops, records, rng) / ops;
    c.seekCpu = (cpuSeconds() - cpu) / ops;
    cpu = cpuSeconds();
    c.append = appendRecords(a, ops, records + 1, rng) / ops;
    c.appendCpu = (cpuSeconds() - cpu) / ops;
    ws.closeAll();
    fs::remove(work);
    fs::remove(workCdx);
    return c;
}

// Runs one measurement in a child process, so that neither size inherits the heap and caches
// of the phases before it.
template <class F>
Cost inFreshProcess(F&& measure) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        Cost c = measure();
        std::fflush(stdout);
        (void)!::write(fds[1], &c, sizeof c);
        ::_exit(0);
    }
    Cost c{};
    if (::read(fds[0], &c, sizeof c) != static_cast<ssize_t>(sizeof c))
        throw std::runtime_error("measurement process failed");
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    long n = 50000;
    bool scale = false;
    std::string data = "/work/main/bench-data";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale"))
            scale = true;
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc)
            data = argv[++i];
        else
            n = std::atol(argv[i]);
    }
    zv::rt::settings().ansi = false;  // OEM tables: Clipper record locks, hyper-locked index
    fs::create_directories(data);
    try {
        mainPhases(data, n);
        durabilityPhases(data, n);
        if (scale) {
            std::printf("Scaling (same layout; 10,000 seeks then 10,000 appends on a copy):\n");
            auto small =
                inFreshProcess([&] { return perOpCost(data + "/SCALE10K.KVX", 10000, 10000); });
            auto large =
                inFreshProcess([&] { return perOpCost(data + "/SCALE1M.KVX", 1000000, 10000); });
            std::printf(
                "  append: %.2f us at 10,000 records, %.2f us at 1,000,000 (x%.2f); "
                "cpu %.2f / %.2f us (x%.2f)\n",
                small.append * 1e6, large.append * 1e6, large.append / small.append,
                small.appendCpu * 1e6, large.appendCpu * 1e6, large.appendCpu / small.appendCpu);
            std::printf(
                "  seek:   %.2f us at 10,000 records, %.2f us at 1,000,000 (x%.2f); "
                "cpu %.2f / %.2f us (x%.2f)\n",
                small.seek * 1e6, large.seek * 1e6, large.seek / small.seek, small.seekCpu * 1e6,
                large.seekCpu * 1e6, large.seekCpu / small.seekCpu);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
