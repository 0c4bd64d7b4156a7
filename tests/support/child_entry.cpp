/*
 * Runs a named function as a second process by starting this test program again with a flag and
 * the entry's name. Entries register into a static map during static initialization through
 * ZV_CHILD_ENTRY. main checks isChildRun, and runChildEntry then looks up the name and passes on
 * the remaining arguments. Parent and child synchronise one byte at a time over the child's
 * standard input and output.
 */
#include "child_entry.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zv::testsupport {

namespace {

constexpr const char* kChildFlag = "--zv-child";

// A function-local static is constructed on first use, so registrations from static initializers
// in other files find it ready whatever their order.
std::map<std::string, ChildEntry>& entries() {
    static std::map<std::string, ChildEntry> all;
    return all;
}

}  // namespace

bool registerChildEntry(const char* name, ChildEntry entry) {
    // A second registration under the same name replaces the first.
    entries()[name] = entry;
    return true;
}

std::unique_ptr<SpawnedProcess> startChild(const std::string& name, std::vector<std::string> args,
                                           SpawnOptions options) {
    // The child's argv becomes program, flag, name, then the test's arguments, which is where
    // isChildRun and runChildEntry look for argv[1] and argv[2].
    args.insert(args.begin(), {kChildFlag, name});
    return std::make_unique<SpawnedProcess>(currentProgram(), std::move(args), std::move(options));
}

int runChild(const std::string& name, std::vector<std::string> args, SpawnOptions options) {
    std::unique_ptr<SpawnedProcess> child = startChild(name, std::move(args), std::move(options));
    // An unstarted child also gives -1.
    return child->started() ? child->wait() : -1;
}

void tellParent(char byte) {
#ifdef _WIN32
    // Writes straight to descriptor 1, bypassing stream buffers, so the parent gets the byte at
    // once; a failed write is ignored.
    [[maybe_unused]] int n = ::_write(1, &byte, 1);
#else
    [[maybe_unused]] ssize_t n = ::write(1, &byte, 1);
#endif
}

char awaitParent() {
    char byte = '\0';
#ifdef _WIN32
    return ::_read(0, &byte, 1) == 1 ? byte : '\0';
#else
    return ::read(0, &byte, 1) == 1 ? byte : '\0';
#endif
}

bool isChildRun(int argc, char** argv) {
    // Requires a name after the flag, so argv[2] exists in runChildEntry.
    return argc >= 3 && std::strcmp(argv[1], kChildFlag) == 0;
}

int runChildEntry(int argc, char** argv) {
#ifdef _WIN32
    // The channel carries bytes, not text.
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
#endif
    const auto found = entries().find(argv[2]);
    if (found == entries().end()) {
        std::cerr << "no child entry " << argv[2] << " in this test program\n";
        // An unknown name exits with 125; an exception escaping the entry exits with 100.
        return 125;
    }
    try {
        // The arguments after the name are passed on, possibly none.
        return found->second(std::vector<std::string>(argv + 3, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "child entry " << argv[2] << ": " << e.what() << "\n";
        return 100;
    } catch (...) {
        return 100;
    }
}

}  // namespace zv::testsupport
