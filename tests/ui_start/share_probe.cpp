// Test helper: exit 0 when the file named by its argument can be opened with exclusive sharing
// (nobody holds it), 1 when another opener holds it, 2 on a usage error.
#include "platform/file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using namespace zv::platform;
    return File::open(argv[1], Access::ReadOnly, Share::Exclusive) ? 0 : 1;
}
