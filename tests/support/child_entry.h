#pragma once
// Work a test runs in a real second process: the test program starts itself again and runs one
// named entry instead of the tests. The test's main (test_main.cpp) dispatches.
//
//   ZV_CHILD_ENTRY(appendRecords) {           // args: what the test passed
//       ... open the table args[0] with a workspace of its own ...
//       testsupport::tellParent('r');
//       return 0;                              // the child's exit code
//   }
//   SpawnedProcess child = testsupport::startChild("appendRecords", {path});
//
// The child shares nothing with the test but what its arguments, files and pipes carry. Its
// standard input and output are the parent's byte channel (tellParent, awaitParent); the parent
// asks for them with pipeInput/pipeOutput.
#include <memory>
#include <string>
#include <vector>

#include "spawned_process.h"

namespace zv::testsupport {

using ChildEntry = int (*)(const std::vector<std::string>& args);

// Called by ZV_CHILD_ENTRY at start-up; always true.
bool registerChildEntry(const char* name, ChildEntry entry);

// This test program again, running entry `name` with `args`.
std::unique_ptr<SpawnedProcess> startChild(const std::string& name,
                                           std::vector<std::string> args,
                                           SpawnOptions options = {});
// Starts it and waits: its exit code (-1 when a signal ended it).
int runChild(const std::string& name, std::vector<std::string> args, SpawnOptions options = {});

// From inside a child: one byte to the parent, or the parent's next byte ('\0' once it has
// closed the channel).
void tellParent(char byte);
char awaitParent();

// When argv asks for a child entry, runs it and gives its exit code; else nothing (run tests).
bool isChildRun(int argc, char** argv);
int runChildEntry(int argc, char** argv);

}  // namespace zv::testsupport

#define ZV_CHILD_ENTRY(name)                                                       \
    static int name(const std::vector<std::string>& args);                         \
    [[maybe_unused]] static const bool name##Registered =                          \
        ::zv::testsupport::registerChildEntry(#name, name);                        \
    static int name([[maybe_unused]] const std::vector<std::string>& args)
