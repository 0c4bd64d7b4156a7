// verifier_bench [--orders N] [--cycles K]: the idle-time verifier over accounting tables of N
// order headers with 3 lines each (default 20,000), built once under bench-data/.
//
// Prints, per written table, the records it holds, the slices of one pass, the record checks
// per second (one check = one record's key looked up in one tag) and the longest slice, which
// bounds how long the verifier holds an index reader lock and keeps the GUI thread. Then K import
// cycles of 5 orders (default 20) run alone, and K more each started during a pass, right after
// the slice that was running when its timer tick came (the tick waits for that slice: the GUI
// thread runs one thing at a time). The difference of the medians is what a pass costs a cycle.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_context.h"
#include "bench_orders.h"
#include "bench_window.h"
#include "demo_database.h"
#include "http/global_variable.h"
#include "import/damage_guard.h"
#include "import/database_checks.h"
#include "import/engine/table_check.h"
#include "import/engine/workspace.h"
#include "import/table_health.h"
#include "import/verifier.h"
#include "order_server.h"
#include "runtime/settings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string database(const std::string& root, int orders, const std::string& web) {
    const std::string base = root + "/verify-" + std::to_string(orders);
    if (!fs::exists(base + "/ST_DB/S_SALOEX.KVX")) {
        std::printf("building %d headers of 3 lines under %s (once) ...\n", orders, base.c_str());
        std::fflush(stdout);
        zv::tools::makeDemoDatabase(base, {.orders = orders, .linesPerOrder = 3});
    }
    const std::string work = root + "/verify-run";
    fs::remove_all(work);
    fs::copy(base, work, fs::copy_options::recursive);
    zv::bench::setWebLocation(work + "/ST_DB/", web);
    return work + "/ST_DB/";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int orders = 20000, cycles = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--orders") orders = std::atoi(argv[i + 1]);
        if (option == "--cycles") cycles = std::atoi(argv[i + 1]);
    }
    zv::rt::settings() = zv::rt::Settings::startup();
    const std::string root =
        std::getenv("ZV_BENCH_DATA") ? std::getenv("ZV_BENCH_DATA") : ZV_BENCH_DATA;
    fs::create_directories(root);
    zv::demo::OrderServer server({});
    const std::string stdb = database(root, orders, "http://" + server.location());

    std::printf("\none pass, slices of %lld us\n",
                static_cast<long long>(zv::import::kSliceBudget.count()));
    std::printf("%-14s %9s %7s %10s %14s %14s %10s\n", "table", "records", "slices", "busy ms",
                "checks/s", "records/s", "max slice");
    double longest = 0;
    for (const std::string& name : zv::import::writtenTables()) {
        zv::engine::TableCheck check(stdb + name);
        int slices = 0;
        double maxSlice = 0;
        std::vector<double> times;
        for (;;) {
            const auto start = Clock::now();
            const auto state = check.step(zv::import::kSliceBudget);
            times.push_back(msSince(start));
            maxSlice = std::max(maxSlice, times.back());
            ++slices;
            if (state != zv::engine::TableCheck::State::Running) break;
        }
        uint32_t records = 0;
        {
            zv::engine::Workspace ws;
            records = ws.use(stdb + name, "", true, true).recCount();
        }
        const double busy = check.busyTime().count() / 1000.0;
        std::printf("%-14s %9u %7d %10.1f %14.0f %14.0f %8.2fms%s\n", name.c_str(), records, slices,
                    busy, check.recordsChecked() / (busy / 1000.0), records / (busy / 1000.0),
                    maxSlice, check.reports().empty() ? " (no index)" : "");
        longest = std::max(longest, maxSlice);
        std::sort(times.begin(), times.end());
        std::printf("%14s slice median %.2f ms, 90th percentile %.2f ms\n", "",
                    times[times.size() / 2], times[times.size() * 9 / 10]);
    }

    zv::http::GLOBALVARIABLE context;
    zv::bench::BenchWindow window;
    zv::bench::startContext(context, window, stdb);
    auto& verifier = zv::import::verifier();
    const auto start = Clock::now();
    verifier.runPass(stdb, window);  // the pass before the first cycle
    std::printf("\nwhole pass as the program runs it: %.1f ms, %llu record checks\n",
                msSince(start), static_cast<unsigned long long>(verifier.recordsChecked()));

    uint32_t nextId = 900001;
    auto cycle = [&] {
        server.replyNextWith(zv::bench::orderDocument(5, 5, nextId));
        nextId += 5;
        const auto t = Clock::now();
        zv::import::runGuardedCycle(context, window);
        return msSince(t);
    };
    std::vector<double> alone, during, waits;
    for (int i = 0; i < cycles; ++i) alone.push_back(cycle());
    for (int i = 0; i < cycles; ++i) {
        verifier.afterCycle();
        for (int s = 0; s < 3 + i % 7; ++s) verifier.slice(stdb, window);  // into the pass
        const auto t = Clock::now();
        verifier.slice(stdb, window);  // the slice the tick waits for
        const double wait = msSince(t);
        waits.push_back(wait);
        during.push_back(wait + cycle());
        while (verifier.passUnderWay()) verifier.slice(stdb, window);
    }
    zv::http::GLOBALVARIABLE::setInstance(nullptr);
    std::printf("\n%d cycles of 5 orders x 5 lines\n", cycles);
    std::printf("  alone:           median %.2f ms\n", median(alone));
    std::printf(
        "  during a pass:   median %.2f ms (waited for a slice: median %.2f, max %.2f ms)\n",
        median(during), median(waits), *std::max_element(waits.begin(), waits.end()));
    std::printf("  slowed by:       %.2f ms (median); longest slice of the pass %.2f ms\n",
                median(during) - median(alone), longest);
    if (window.errors > 0) return 1;
    return 0;
}
