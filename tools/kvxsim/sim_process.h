#pragma once
// A running kvxsim, for the tests and benchmarks that put package users beside the importer:
// started with --wait-go, it has opened its tables when the constructor returns; go() lets its
// users start together, finish() collects what they printed.
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zv::tools {

class SimProcess {
  public:
    // `program` is the kvxsim executable; `arguments` its options (--wait-go is added).
    SimProcess(const std::string& program, std::vector<std::string> arguments);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Whether it printed "ready" (every user opened the tables).
    bool ready() const { return ready_; }
    void go();
    // Waits for the end: the exit code (-1 when it did not exit normally, or never started).
    int finish();
    // Every line it printed after "ready", once finished.
    const std::string& output() const { return output_; }

  private:
    std::string readLine();
    pid_t pid_ = 0;
    int toChild_ = -1;
    std::FILE* fromChild_ = nullptr;
    bool ready_ = false;
    int code_ = -1;
    std::string output_;
};

}  // namespace zv::tools
