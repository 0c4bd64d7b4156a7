// cycle_record_holder <table> <recno>: another user of the accounting tables. Opens the table
// shared, locks one record, prints "locked" and holds the lock until its standard input ends.
// A record number past the end has its lock byte taken all the same: that is what another
// user's append of it holds, so our append of that number is refused.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "import/engine/table.h"
#include "import/engine/workspace.h"

namespace {
bool lockBeyondEnd(zv::engine::WorkArea& area, uint32_t recno) {
    const zv::engine::ByteRange r = area.table().lockScheme().record(recno);
    const int fd = ::open(area.path().c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(r.offset);
    lock.l_len = static_cast<off_t>(r.length);
    return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;  // the descriptor lives until exit
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cycle_record_holder <table> <recno>\n";
        return 2;
    }
    zv::engine::Workspace ws;
    zv::engine::WorkArea& area = ws.use(argv[1], "", /*shared=*/true, /*readOnly=*/false);
    const auto recno = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (recno > area.recCount() ? !lockBeyondEnd(area, recno) : !area.rlock(recno)) {
        std::cout << "busy" << std::endl;
        return 1;
    }
    std::cout << "locked" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
