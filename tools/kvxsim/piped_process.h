#pragma once
// A program started with its standard input and output on pipes to this process: the way the
// tests and benchmarks drive another process that works on the same tables.
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zv::tools {

class PipedProcess {
  public:
    // Starts `program` with `arguments` (argv[1..]); started() is false when it could not be.
    PipedProcess(const std::string& program, std::vector<std::string> arguments);
    ~PipedProcess();  // closes its input and waits for it
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    bool started() const { return pid_ != 0; }
    void writeLine(const std::string& line);
    // The next line it printed, without its end; empty at the end of its output.
    std::string readLine();
    // Closes its input (a program that reads until the end of its input then goes on).
    void closeInput();
    // Closes its input and waits for it: the exit code, -1 when it did not exit normally.
    int wait();

  private:
    pid_t pid_ = 0;
    int toChild_ = -1;
    std::FILE* fromChild_ = nullptr;
    int code_ = -1;
};

}  // namespace zv::tools
