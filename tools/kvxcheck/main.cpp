// kvxcheck FOLDER [TABLE]: checks every tag of every *.KVX table in FOLDER (or only TABLE)
// against its records. One line per tag; exit status 0 only when every tag holds.
#include <cstdio>
#include <exception>

#include "runtime/runtime_error.h"
#include "table_check.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kvxcheck FOLDER [TABLE]\n");
        return 2;
    }
    try {
        auto reports = zv::tools::checkFolder(argv[1], argc == 3 ? argv[2] : "");
        bool ok = true;
        for (const auto& r : reports) {
            std::printf("%s\n", r.line().c_str());
            ok = ok && r.ok;
        }
        if (reports.empty()) std::printf("no indexed tables found\n");
        return ok ? 0 : 1;
    } catch (const zv::rt::RuntimeError& e) {
        const auto& rec = e.record();
        std::fprintf(stderr, "kvxcheck: %s %s: %s (%s)\n", rec.operation.c_str(),
                     rec.fileName.c_str(), rec.description.c_str(), e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvxcheck: %s\n", e.what());
    }
    return 1;
}
