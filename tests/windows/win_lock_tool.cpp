// win_lock_tool: one byte-range lock through the Win32 platform seam, from its own process.
//   win_lock_tool hold FILE OFFSET LENGTH   locks exclusively, prints "held", keeps the lock until
//                                           its standard input ends; exit 3 when refused
//   win_lock_tool try FILE OFFSET LENGTH    prints "free" (exit 0) or "locked" (exit 3)
// Offsets are decimal or 0x hexadecimal. The file is opened shared for reading and writing, as
// the table engine opens tables.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: win_lock_tool hold|try FILE OFFSET LENGTH\n");
        return 2;
    }
    const std::string mode = argv[1];
    auto file = zv::platform::File::open(argv[2], zv::platform::Access::ReadWrite,
                                         zv::platform::Share::DenyNone);
    if (!file) {
        std::fprintf(stderr, "win_lock_tool: cannot open %s (error %d)\n", argv[2],
                     zv::platform::lastOpenError());
        return 2;
    }
    const uint64_t offset = std::strtoull(argv[3], nullptr, 0);
    const uint64_t length = std::strtoull(argv[4], nullptr, 0);
    if (!file->lockRange(offset, length)) {
        std::printf("locked\n");
        return 3;
    }
    if (mode == "try") {
        std::printf("free\n");
        return 0;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (int c; (c = std::getchar()) != EOF;) {
    }
    return 0;
}
