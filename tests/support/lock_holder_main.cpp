// zv_lock_holder <table> record <recno> | appending <recno> | file 0 | index 0 | index-read 0:
// another user of the tables (appending: the lock of a record number past the end, as another
// user's append of it holds it; index: the writer lock of its index; index-read: one reader's
// lock). Opens the table shared, takes the lock, prints "locked" (or "busy" when someone else
// has it) and holds it until its standard input ends.
#include <cstdlib>
#include <iostream>
#include <string>

#include "import/engine/table.h"
#include "import/engine/table_index.h"
#include "import/engine/workspace.h"
#include "platform/file.h"

namespace {
// The record lock byte of `recno` on a file handle of its own, kept until the process ends.
bool lockAppended(zv::engine::WorkArea& area, uint32_t recno) {
    const zv::engine::ByteRange r = area.table().lockScheme().record(recno);
    static std::unique_ptr<zv::platform::File> own = zv::platform::File::open(
        area.path(), zv::platform::Access::ReadWrite, zv::platform::Share::None);
    return own && own->lockRange(r.offset, r.length);
}

int holdUntilInputEnds(bool locked) {
    std::cout << (locked ? "locked" : "busy") << std::endl;
    if (!locked) return 1;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zv_lock_holder <table> record <recno> | appending <recno> | file 0 | "
                     "index 0 | index-read 0\n";
        return 2;
    }
    const std::string kind = argv[2];
    try {
        zv::engine::Workspace ws;
        zv::engine::WorkArea& area = ws.use(argv[1], "", /*shared=*/true, /*readOnly=*/false);
        if (kind == "record")
            return holdUntilInputEnds(
                area.rlock(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))));
        if (kind == "appending")
            return holdUntilInputEnds(
                lockAppended(area, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))));
        if (kind == "file") return holdUntilInputEnds(area.flock());
        if ((kind == "index" || kind == "index-read") && area.table().index()) {
            zv::engine::IndexLock held =
                area.table().index()->lock(kind == "index" ? zv::engine::IndexLock::Mode::Write
                                                           : zv::engine::IndexLock::Mode::Read,
                                           "HOLD");
            return holdUntilInputEnds(true);
        }
        std::cout << "unknown lock " << kind << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 3;
    }
}
