// cycle_memory_bench [--orders N]: the peak resident set of one import cycle of N generated
// orders against the size of the reply. Goal: at most 4 times the reply. The default, 47,662
// orders, is the order count of a 50 MB reply from a real shop; the demo shop's orders are
// longer (about 90 MB).
//
// The order server is the demo shop program in a process of its own, so that only the
// importer's memory is measured: the reply as received, its parse, the orders written and the
// acknowledgement. The peak is the kernel's (VmHWM), reset just before the cycle starts.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_context.h"
#include "bench_run.h"
#include "bench_window.h"
#include "demo_database.h"
#include "http/global_variable.h"
#include "import/import_cycle.h"
#include "shop_process.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "cycle_memory_bench: %s\n", what.c_str());
    std::exit(1);
}

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double statusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    fail("no " + field + " in /proc/self/status");
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t orders = zv::bench::ordersArgument(argc, argv);
    const std::string folder = zv::bench::scratchFolder("zvmem");
    {
        zv::bench::ShopProcess shop(orders);
        std::string stdb = zv::tools::makeDemoDatabase(folder, {.kvSo = "http://" + shop.location()});
        if (stdb.back() != '/') stdb += '/';

        zv::http::GLOBALVARIABLE context;
        zv::bench::BenchWindow window;
        zv::bench::startContext(context, window, stdb);

        // The reply's size, from a post of its own (orders stay pending until acknowledged).
        context.DATARESET();
        const size_t replyBytes = context.GETDOCUMENTFORM(zv::import::kOrdersPath).size();
        std::string().swap(context.CRESULTDOCUMENT);
        ::malloc_trim(0);

        std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again from VmRSS
        const double before = statusMb("VmRSS");
        zv::import::runImportCycle(context, window);
        const double peak = statusMb("VmHWM");
        const double reply = replyBytes / 1048576.0;

        zv::http::GLOBALVARIABLE::setInstance(nullptr);
        if (window.errors > 0 || window.last != "Update SO Records: " + std::to_string(orders))
            fail("the cycle did not import every order (last line: " + window.last + ")");
        std::printf("orders %u, reply %.1f MB\n", orders, reply);
        std::printf("resident before the cycle %.1f MB, peak during it %.1f MB\n", before, peak);
        std::printf("peak = %.2f x the reply (goal <= 4); growth in the cycle = %.2f x\n",
                    peak / reply, (peak - before) / reply);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
