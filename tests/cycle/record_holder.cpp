// cycle_record_holder <table> <recno>: another user of the accounting tables. Opens the table
// shared, locks one record, prints "locked" and holds the lock until its standard input ends.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "import/engine/workspace.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cycle_record_holder <table> <recno>\n";
        return 2;
    }
    zv::engine::Workspace ws;
    zv::engine::WorkArea& area = ws.use(argv[1], "", /*shared=*/true, /*readOnly=*/false);
    if (!area.rlock(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)))) {
        std::cout << "busy" << std::endl;
        return 1;
    }
    std::cout << "locked" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
