// import_bench [--orders N] [--sizes A,B,...]: one import cycle of N orders (default 1,000) of 5
// lines from the demo order server into accounting tables that already hold A headers (one line
// each), for each size (default 10,000 and 500,000). Prints orders per second, the shares of
// network, parse and table writes, and the per-order cost of each size against the first.
//
// The network and parse shares are measured by the same post and parse run on their own just
// before the cycle; the table writes are the rest of the cycle. The flush before the
// acknowledgement is shown on its own: each file the cycle flushes is synced by the bench at the
// moment the cycle syncs it (through the write seam's observer), and that time is summed, so
// the cycle's own sync then finds nothing left to write.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_context.h"
#include "bench_orders.h"
#include "bench_window.h"
#include "demo_database.h"
#include "http/global_variable.h"
#include "import/database_checks.h"
#include "import/engine/workspace.h"
#include "import/functions.h"
#include "import/import_cycle.h"
#include "json/json_parser.h"
#include "order_server.h"
#include "platform/fault_injection.h"
#include "runtime/settings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using zv::bench::BenchWindow;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tables of `headers` orders, built once and kept.
std::string baseDatabase(const std::string& root, int headers) {
    const std::string base = root + "/base-" + std::to_string(headers);
    if (!fs::exists(base + "/ST_DB/S_SALORD.KVX")) {
        std::printf("building %d headers under %s (once) ...\n", headers, base.c_str());
        std::fflush(stdout);
        const auto start = Clock::now();
        zv::tools::makeDemoDatabase(base, {.orders = headers, .linesPerOrder = 1});
        std::printf("  built in %.1f s\n", secondsSince(start));
    }
    return base;
}

// A fresh copy of the base tables whose web location is `web`.
std::string workDatabase(const std::string& root, const std::string& base, int headers,
                         const std::string& web) {
    const std::string work = root + "/run-" + std::to_string(headers);
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(base + "/ST_DB", work + "/ST_DB", fs::copy_options::recursive);
    zv::bench::setWebLocation(work + "/ST_DB/", web);
    // A working database has no hundred megabytes of unwritten copy in the page cache: without
    // this the cycle's flush would pay for writing the copy out.
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
        if (!entry.is_regular_file()) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
    return work + "/ST_DB/";
}

struct Result {
    int headers = 0;
    double cycle = 0, network = 0, parse = 0, flush = 0;
    double cycleCpu = 0;  // processor time of the cycle (this process, the order server included)
    double orderCheck = 0;  // the one-time check of character-key order, timed apart
    int flushedFiles = 0;
    int orders = 0;
    double perOrder() const { return cycle / orders; }
    double writes() const { return cycle - network - parse; }
};

Result runOnce(const std::string& root, int headers, uint32_t orders) {
    zv::demo::OrderServer server({});
    const std::string stdb =
        workDatabase(root, baseDatabase(root, headers), headers, "http://" + server.location());
    const std::string document = zv::bench::orderDocument(orders, 5, 900001);

    Result r;
    // The check of character-key order runs once per program run and index, before the first
    // write: an importer that runs for days pays it once, not per cycle. Timed apart, as the
    // engine benchmark does.
    auto checkStart = Clock::now();
    for (const auto& entry : fs::directory_iterator(stdb)) {
        if (entry.path().extension() != ".KVX") continue;
        zv::engine::Workspace ws;
        ws.use(entry.path().string(), "", /*shared=*/true, /*readOnly=*/false).canWrite();
    }
    r.orderCheck = secondsSince(checkStart);

    zv::http::GLOBALVARIABLE context;
    BenchWindow window;
    zv::bench::startContext(context, window, stdb);

    r.headers = headers;
    r.orders = static_cast<int>(orders);
    // The two posts of a cycle on their own: the orders reply and an acknowledgement of as
    // many ids (unknown to the server, so nothing changes).
    server.replyNextWith(document);
    auto start = Clock::now();
    context.DATARESET();
    const std::string reply = context.GETDOCUMENTFORM(zv::import::kOrdersPath);
    std::vector<zv::rt::Value> ids;
    for (uint32_t i = 0; i < orders; ++i) ids.push_back(zv::rt::Value::integer(800001 + i));
    context.DATARESET();
    context.DATAADDARRAY("IDS", ids);
    context.GETDOCUMENTFORM(zv::import::kAcknowledgePath);
    r.network = secondsSince(start);
    if (reply != document) {
        std::fprintf(stderr, "the server did not send the document\n");
        std::exit(1);
    }
    start = Clock::now();
    {
        zv::json::JSONPARSER parser;
        parser.LOADFROMSTRING(reply);
    }
    r.parse = secondsSince(start);

    server.replyNextWith(document);
    zv::platform::setFileChangeObserver([&r](const zv::platform::FileChange& change) {
        if (change.kind != zv::platform::FileChangeKind::Sync) return;
        const auto syncStart = Clock::now();
        const int fd = ::open(change.path.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        r.flush += secondsSince(syncStart);
        ++r.flushedFiles;
    });
    start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    zv::import::runImportCycle(context, window);
    r.cycle = secondsSince(start);
    r.cycleCpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    zv::platform::clearFileChangeObserver();
    zv::http::GLOBALVARIABLE::setInstance(nullptr);
    if (window.errors > 0 || window.last != "Update SO Records: " + std::to_string(orders)) {
        std::fprintf(stderr, "the cycle did not import every order (last line: %s)\n",
                     window.last.c_str());
        std::exit(1);
    }
    return r;
}

std::vector<int> parseSizes(const std::string& text) {
    std::vector<int> sizes;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) sizes.push_back(std::atoi(part.c_str()));
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t orders = 1000;
    std::vector<int> sizes = {10000, 500000};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--orders") orders = static_cast<uint32_t>(std::atoi(argv[i + 1]));
        if (option == "--sizes") sizes = parseSizes(argv[i + 1]);
    }
    zv::rt::settings() = zv::rt::Settings::startup();
    const std::string root =
        std::getenv("ZV_BENCH_DATA") ? std::getenv("ZV_BENCH_DATA") : ZV_BENCH_DATA;
    fs::create_directories(root);

    std::vector<Result> results;
    for (int headers : sizes) results.push_back(runOnce(root, headers, orders));

    std::printf("\none cycle of %u orders x 5 lines\n", orders);
    std::printf("%10s %10s %12s %9s %9s %9s %14s %16s %12s %14s\n", "headers", "cycle s",
                "orders/s", "network", "parse", "writes", "per order vs 1st", "flush ms (files)",
                "cpu orders/s", "cpu vs 1st");
    std::printf("(the one-time key-order check before the first cycle, not in the figures: %s)\n",
                [&] {
                    std::string t;
                    for (const Result& r : results)
                        t += (t.empty() ? "" : ", ") + std::to_string(r.headers) + " headers " +
                             std::to_string(static_cast<int>(r.orderCheck * 1000)) + " ms";
                    return t;
                }().c_str());
    for (const Result& r : results) {
        const Result& first = results.front();
        std::printf("%10d %10.3f %12.1f %8.1f%% %8.1f%% %8.1f%% %13.2fx %11.1f (%d) %12.1f %13.2fx\n",
                    r.headers, r.cycle, r.orders / r.cycle, 100 * r.network / r.cycle,
                    100 * r.parse / r.cycle, 100 * r.writes() / r.cycle,
                    r.perOrder() / first.perOrder(), 1000 * r.flush, r.flushedFiles,
                    r.orders / r.cycleCpu,
                    (r.cycleCpu / r.orders) / (first.cycleCpu / first.orders));
    }
    return 0;
}
