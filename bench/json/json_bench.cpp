// JSON throughput against two peers, measured in the same run on the same text:
// our parse (LOADFROMSTRING) against RapidJSON's DOM parse and nlohmann::json::parse, our compact
// write (SAVETOMEMORY) against RapidJSON's Writer, and the peak heap of parsing a 50 MB reply.
//
//     build-json/bench/json/json_bench [orders]      (default 10000 orders of 5 lines)
//
// Each figure is the best CPU time of several rounds, in MB/s of text (1 MB = 10^6 bytes).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <malloc.h>
#include <functional>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <nlohmann/json.hpp>

#include "heap_meter.h"
#include "json/json_array.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "order_reply_text.h"

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Best CPU time of `rounds` runs of `work`, in seconds. CPU time rather than wall time, so that
// other work on a shared machine does not count against whichever side it happened to hit.
double best(int rounds, const std::function<void()>& work) {
    double bestSeconds = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = threadSeconds();
        work();
        const double s = threadSeconds() - t0;
        if (s < bestSeconds) bestSeconds = s;
    }
    return bestSeconds;
}

double mbps(size_t bytes, double seconds) {
    return bytes / 1e6 / seconds;
}

void fail(const char* what) {
    std::fprintf(stderr, "json_bench: %s\n", what);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const int orders = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = 7;
    const std::string text = zv::bench::orderReplyText(orders, 5);
    std::printf("reply: %d orders x 5 lines, %.1f MB\n", orders, text.size() / 1e6);

    // Parse. Our parser is reused across rounds as the import cycle would reuse its buffer; each
    // round builds a fresh tree and frees the previous one, as the peers' rounds do.
    zv::json::JSONPARSER ours;
    const double oursParse = best(rounds, [&] {
        if (!ours.LOADFROMSTRING(text)) fail(ours.CERRMSG.c_str());
    });
    auto salord = ours.ROOTJSON()->VALASOBJECT()->GETJSONARRAY("salord");
    if (!salord || salord->SIZE() != static_cast<uint32_t>(orders)) fail("our tree is incomplete");

    rapidjson::Document rapid;
    const double rapidParse = best(rounds, [&] {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        if (d.HasParseError()) fail("RapidJSON could not parse the reply");
        rapid.Swap(d);
    });

    const double nlohmannParse = best(rounds, [&] {
        auto j = nlohmann::json::parse(text);
        if (j["salord"].size() != static_cast<size_t>(orders)) fail("nlohmann tree incomplete");
    });

    // Compact write of the parsed trees, each into its own reused buffer.
    size_t ourBytes = 0, rapidBytes = 0;
    const double oursWrite = best(rounds, [&] {
        if (!ours.SAVETOMEMORY(false)) fail(ours.CERRMSG.c_str());
        ourBytes = ours.buffer().size();
    });
    rapidjson::StringBuffer sb;
    const double rapidWrite = best(rounds, [&] {
        sb.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        rapid.Accept(w);
        rapidBytes = sb.GetSize();
    });

    const double mb = static_cast<double>(text.size());
    std::printf("parse  ours      %8.1f MB/s\n", mbps(text.size(), oursParse));
    std::printf("parse  RapidJSON %8.1f MB/s   ours/RapidJSON = %.2f (goal >= 1.0)\n",
                mbps(text.size(), rapidParse), rapidParse / oursParse);
    std::printf("parse  nlohmann  %8.1f MB/s   ours/nlohmann  = %.2f (goal >= 3.0)\n",
                mbps(text.size(), nlohmannParse), nlohmannParse / oursParse);
    std::printf("write  ours      %8.1f MB/s   (%zu bytes)\n", mbps(ourBytes, oursWrite), ourBytes);
    std::printf("write  RapidJSON %8.1f MB/s   ours/RapidJSON = %.2f (goal >= 0.8)   (%zu bytes)\n",
                mbps(rapidBytes, rapidWrite), (ourBytes / oursWrite) / (rapidBytes / rapidWrite),
                rapidBytes);
    (void)mb;

    // Peak heap while a fresh parser loads a reply of about 50 MB (work buffer + tree), and for
    // scale the heap RapidJSON's DOM holds after parsing the same text (malloc statistics, as
    // RapidJSON allocates with malloc).
    {
        const std::string big = zv::bench::orderReplyText(25400, 5);
        zv::json::JSONPARSER fresh;
        zv::bench::heapMeterStart();
        if (!fresh.LOADFROMSTRING(big)) fail(fresh.CERRMSG.c_str());
        const size_t peak = zv::bench::heapMeterPeak();
        zv::bench::heapMeterStop();
        std::printf("peak heap parsing %.1f MB: ours %.1f MB = %.2f x the text (goal < 4)\n",
                    big.size() / 1e6, peak / 1e6, static_cast<double>(peak) / big.size());
        fresh.INITROOTJSON(false);
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        {
            rapidjson::Document d;
            d.Parse(big.data(), big.size());
            const size_t held = mallinfo2().uordblks + mallinfo2().hblkhd - before;
            std::printf("                                RapidJSON DOM holds %.1f MB = %.2f x\n",
                        held / 1e6, static_cast<double>(held) / big.size());
        }
    }
    return 0;
}
