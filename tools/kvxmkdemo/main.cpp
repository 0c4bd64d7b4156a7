// kvxmkdemo FOLDER [options]: creates the demo accounting database FOLDER/ST_DB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "demo_database.h"
#include "runtime/runtime_error.h"

namespace {
// Writes to standard error; each caller then ends with exit code 2.
void usage() {
    std::fprintf(stderr,
                 "usage: kvxmkdemo FOLDER [--kv-so URL] [--dataid N] [--versi N]\n"
                 "                 [--no-secara 1|2|3] [--no-divisi] [--owner N] [--orders N]\n"
                 "                 [--lines N] [--hand-entered N] [--tablid-records N]\n"
                 "                 [--daily-counters]\n");
}
}  // namespace

int main(int argc, char** argv) {
    // The folder must come first and must not look like an option.
    if (argc < 2 || argv[1][0] == '-') {
        usage();
        return 2;
    }
    zv::tools::DemoOptions o;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as this option's value and moves i past it. When none is left,
        // it prints usage and exits with 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // Numbers go through atoi and atoll, so text that is not a number reads as 0 and raises no
        // error.
        if (a == "--kv-so")
            o.kvSo = value();
        else if (a == "--dataid")
            o.dataId = std::atoll(value());
        else if (a == "--versi")
            o.versi = std::atoi(value());
        else if (a == "--no-secara")
            o.noSecara = std::atoi(value());
        else if (a == "--no-divisi")
            o.noDivisi = true;
        else if (a == "--owner")
            o.owner = std::atoi(value());
        else if (a == "--orders")
            o.orders = std::atoi(value());
        else if (a == "--lines")
            o.linesPerOrder = std::atoi(value());
        else if (a == "--hand-entered")
            o.handEntered = std::atoi(value());
        else if (a == "--tablid-records")
            o.tablidRecords = static_cast<uint32_t>(std::atoi(value()));
        else if (a == "--daily-counters")
            o.dailyCounters = true;
        else {
            // An unknown option stops the parse before anything is created.
            usage();
            return 2;
        }
    }
    // RuntimeError is caught before std::exception so its operation, file name and description get
    // printed; either failure exits with 1.
    try {
        std::string db = zv::tools::makeDemoDatabase(argv[1], o);
        std::printf("created %s\n", db.c_str());
        return 0;
    } catch (const zv::rt::RuntimeError& e) {
        std::fprintf(stderr, "kvxmkdemo: %s %s: %s\n", e.record().operation.c_str(),
                     e.record().fileName.c_str(), e.record().description.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvxmkdemo: %s\n", e.what());
    }
    return 1;
}
