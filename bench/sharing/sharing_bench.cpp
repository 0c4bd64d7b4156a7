// sharing_bench [--seconds S] [--batch N]: the importer's throughput on tables that users of the
// accounting package (kvxsim processes) write at the same time. Three runs of S seconds (default
// 10) each on a fresh copy of the demo tables: the importer alone, beside 2 writers entering
// orders without pause, and beside 4 writers pausing 250 ms between orders. The importer runs
// import cycles of N orders (default 200) of 2 lines from the demo order server, back to back.
//
// Prints, per run, the importer's orders per second and its ratio to the alone rate (goals:
// at least 30 % beside the busy writers, 80 % beside the paced ones), the writers' orders per
// second, and the checks: no document number, record id or server id given twice, every index
// clean by the checker. Exit code 1 when a check fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_context.h"
#include "bench_orders.h"
#include "bench_window.h"
#include "demo_database.h"
#include "http/global_variable.h"
#include "import/database_checks.h"
#include "import/engine/workspace.h"
#include "import/import_cycle.h"
#include "order_server.h"
#include "runtime/settings.h"
#include "sim_process.h"
#include "table_check.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using zv::bench::BenchWindow;

constexpr const char* kOrderDate = "2026-03-20";  // the date of the bench's web orders

struct Run {
    const char* name;
    int writers;
    int pauseMs;
};

struct Outcome {
    int imported = 0;
    double seconds = 0;
    int written = 0;     // orders the writers entered
    double writing = 0;  // seconds they ran
    int refused = 0;     // error lines of the importer
    std::vector<std::string> problems;
    double rate() const { return imported / seconds; }
};

std::string freshDatabase(const std::string& root, const std::string& web) {
    const std::string work = root + "/sharing";
    fs::remove_all(work);
    const std::string stdb =
        zv::tools::makeDemoDatabase(work, {.kvSo = web, .orders = 1000, .linesPerOrder = 2}) + "/";
    return stdb;
}

// Every live valid header: numbers, ids and server ids each given once; every index clean.
std::vector<std::string> check(const std::string& stdb) {
    std::vector<std::string> problems;
    {
        zv::engine::Workspace ws;
        zv::engine::WorkArea& salord = ws.use(stdb + "S_SALORD.KVX", "", true, true);
        std::set<std::pair<int64_t, int64_t>> numbers;  // (year, NO)
        std::set<int64_t> ids, serverIds;
        const int no = salord.fieldPos("NO"), id = salord.fieldPos("ID"),
                  server = salord.fieldPos("KVSO_ID"), date = salord.fieldPos("TANGGAL"),
                  valid = salord.fieldPos("DBF_VLD");
        for (salord.goTop(); !salord.eof(); salord.skip()) {
            if (salord.deleted() || salord.fieldGet(valid).isBlank()) continue;
            const int64_t year = salord.fieldGet(date).asDate().year();
            const int64_t n = salord.fieldGet(no).asInt();
            if (!numbers.insert({year, n}).second)
                problems.push_back("NO " + std::to_string(n) + " twice");
            if (!ids.insert(salord.fieldGet(id).asInt()).second)
                problems.push_back("ID " + std::to_string(salord.fieldGet(id).asInt()) + " twice");
            const zv::rt::Value s = salord.fieldGet(server);
            if (s.isNumeric() && s.asInt() != 0 && !serverIds.insert(s.asInt()).second)
                problems.push_back("KVSO_ID " + std::to_string(s.asInt()) + " twice");
        }
    }
    for (const zv::tools::TagReport& report : zv::tools::checkFolder(stdb))
        if (!report.ok) problems.push_back(report.line());
    return problems;
}

int countLines(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

Outcome runOne(const std::string& root, const Run& run, double seconds, uint32_t batch) {
    zv::demo::OrderServer server({});
    const std::string stdb = freshDatabase(root, "http://" + server.location());
    zv::http::GLOBALVARIABLE context;
    BenchWindow window;
    zv::bench::startContext(context, window, stdb);

    std::unique_ptr<zv::tools::SimProcess> writers;
    if (run.writers > 0) {
        // They run a little longer than the importer, so it never measures alone.
        writers = std::make_unique<zv::tools::SimProcess>(
            ZV_KVXSIM, std::vector<std::string>{
                           "--db", stdb, "--writers", std::to_string(run.writers), "--seconds",
                           std::to_string(seconds + 1), "--pause", std::to_string(run.pauseMs),
                           "--lines", "2", "--date", kOrderDate});
        if (!writers->ready()) {
            std::fprintf(stderr, "kvxsim did not start\n");
            std::exit(1);
        }
        writers->go();
    }
    Outcome outcome;
    uint32_t nextServerId = 900001;
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        server.replyNextWith(zv::bench::orderDocument(batch, 2, nextServerId));
        nextServerId += batch;
        zv::import::runImportCycle(context, window);
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    zv::http::GLOBALVARIABLE::setInstance(nullptr);
    if (writers) {
        if (writers->finish() != 0) outcome.problems.push_back("kvxsim failed");
        outcome.written = countLines(writers->output(), " order NO=");
        outcome.writing = seconds + 1;
    }
    outcome.refused = window.errors;
    {
        zv::engine::Workspace ws;
        zv::engine::WorkArea& salord = ws.use(stdb + "S_SALORD.KVX", "", true, true);
        const int server = salord.fieldPos("KVSO_ID"), valid = salord.fieldPos("DBF_VLD");
        for (salord.goTop(); !salord.eof(); salord.skip())
            if (!salord.deleted() && !salord.fieldGet(valid).isBlank() &&
                salord.fieldGet(server).asInt() >= 900001)
                ++outcome.imported;
    }
    std::vector<std::string> found = check(stdb);
    outcome.problems.insert(outcome.problems.end(), found.begin(), found.end());
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    uint32_t batch = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") seconds = std::atof(argv[i + 1]);
        if (option == "--batch") batch = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }
    zv::rt::settings() = zv::rt::Settings::startup();
    const std::string root =
        std::getenv("ZV_BENCH_DATA") ? std::getenv("ZV_BENCH_DATA") : ZV_BENCH_DATA;
    fs::create_directories(root);

    const Run runs[] = {
        {"alone", 0, 0}, {"2 writers, no pause", 2, 0}, {"4 writers, 250 ms", 4, 250}};
    const double goals[] = {1.0, 0.30, 0.80};
    std::vector<Outcome> outcomes;
    for (const Run& run : runs) {
        std::printf("%s ...\n", run.name);
        std::fflush(stdout);
        outcomes.push_back(runOne(root, run, seconds, batch));
    }

    bool ok = true;
    std::printf("\nimporter beside package users, %.0f s each, cycles of %u orders x 2 lines\n",
                seconds, batch);
    std::printf("%-22s %10s %10s %8s %12s %8s %s\n", "run", "orders", "orders/s", "vs alone",
                "writers o/s", "refused", "checks");
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& o = outcomes[i];
        const double ratio = o.rate() / outcomes.front().rate();
        const bool met = ratio >= goals[i];
        std::printf("%-22s %10d %10.1f %7.0f%% %12.1f %8d %s%s\n", runs[i].name, o.imported,
                    o.rate(), 100 * ratio, o.writing > 0 ? o.written / o.writing : 0.0, o.refused,
                    o.problems.empty() ? "clean" : o.problems.front().c_str(),
                    i == 0 ? "" : (met ? " (goal met)" : " (goal missed)"));
        ok = ok && o.problems.empty();
    }
    return ok ? 0 : 1;
}
