#pragma once
// Another program started from a test, the same on Linux (posix_spawn) and on Windows
// (CreateProcess): its standard input and output on pipes or in files, its exit code, and a kill.
//
//   SpawnedProcess p(program, {"--once"}, {.pipeOutput = true});
//   std::string first = p.readLine();
//   int code = p.wait();
//
// One thread drives a SpawnedProcess. The destructor closes its input and waits for it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zv::testsupport {

struct SpawnOptions {
    bool pipeInput = false;   // its standard input from writeLine/send (else ours)
    bool pipeOutput = false;  // its standard output to readLine/receive (else outputFile)
    std::string outputFile{}; // its standard output into this file when set (else ours)
    std::string errorFile{};  // its standard error into this file when set (else ours)
    // Added to (or replacing in) this process's environment.
    std::vector<std::pair<std::string, std::string>> environment{};
};

// The null device's name, for output nobody reads.
extern const char* const kNullDevice;

class SpawnedProcess {
  public:
    // Starts `program` with `arguments` (argv[1..]); started() is false when it could not be.
    SpawnedProcess(const std::string& program, std::vector<std::string> arguments,
                   SpawnOptions options = {});
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    bool started() const { return started_; }
    // The process id, for messages and for tools that look the process up.
    uint32_t id() const { return id_; }

    void send(char byte);
    void writeLine(const std::string& line);
    // The next byte it wrote; '\0' at the end of its output.
    char receive();
    // The next line it wrote, without its end (a carriage return included); empty at the end.
    std::string readLine();
    // Everything it writes from here to the end of its output.
    std::string readAll();
    // Its input ends (a program that reads to the end of its input then goes on).
    void closeInput();

    // Waits for it to end: its exit code, -1 when a signal ended it. Closes its input first.
    int wait();
    // Its exit code once it has ended within `limit`, else nothing.
    std::optional<int> waitFor(std::chrono::milliseconds limit);
    // Ends it at once (SIGKILL, TerminateProcess); wait() then gives -1.
    void kill();

  private:
    bool readSome();

    bool started_ = false;
    bool ended_ = false;
    int code_ = -1;
    uint32_t id_ = 0;
    intptr_t process_ = -1;  // pid, or the process HANDLE
    intptr_t input_ = -1;    // our end of its input pipe
    intptr_t output_ = -1;   // our end of its output pipe
    std::string buffered_;
};

// The path of the program this process runs.
std::string currentProgram();

}  // namespace zv::testsupport
