// zvdemoserver: the demo web shop, serving sales orders to the importer on 127.0.0.1.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "order_file.h"
#include "order_generator.h"
#include "order_server.h"

namespace {

// Also passed to the server as its log function, so request lines and main's own messages share
// stdout.
void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Scripts read the output through a pipe: every line must arrive as it happens.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zv::demo;
    CommandLine cl;
    try {
        // Takes the arguments after the program name. A UsageError prints its reason and then the
        // usage text, and exits with 2.
        cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "zvdemoserver: %s\n%s", e.what(), usageText().c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    // The serving threads inherit this mask, so the stop signals reach only sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked here, before OrderServer is built, so any thread it creates starts with these
    // signals blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a closed connection returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    try {
        std::vector<OrderRef> orders;
        if (!cl.ordersFile.empty()) orders = loadOrderFile(cl.ordersFile);
        // parseCommandLine already refuses --orders together with --generate, so at most one of
        // these two fills orders.
        if (cl.generate)
            orders = generateOrders({.seed = cl.seed,
                                     .count = *cl.generate,
                                     .firstId = cl.firstId,
                                     .firstDay = cl.firstDay});

        OrderServer server({.port = cl.port,
                            .redeliver = cl.redeliver,
                            .batch = cl.batch,
                            .dataId = cl.dataId,
                            .log = printLine});
        server.queueOrders(orders);
        printLine("listening on " + server.location());
        printLine(std::to_string(server.queue().size()) + " orders pending" +
                  (cl.redeliver ? ", redelivering acknowledged orders" : ""));

        int received = 0;
        // Blocks until SIGINT or SIGTERM arrives. The signal number lands in received and is not
        // used; the server is then stopped.
        sigwait(&stopSignals, &received);
        server.stop();
        printLine("stopped");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zvdemoserver: %s\n", e.what());
        return 1;
    }
}
