#pragma once
// A running kvxsim, for the tests and benchmarks that put package users beside the importer:
// started with --wait-go, it has opened its tables when the constructor returns; go() lets its
// users start together, finish() collects what they printed.
#include <string>
#include <vector>

#include "piped_process.h"

namespace zv::tools {

class SimProcess {
  public:
    // `program` is the kvxsim executable; `arguments` its options (--wait-go is added).
    SimProcess(const std::string& program, std::vector<std::string> arguments);

    // Whether it printed "ready" (every user opened the tables).
    bool ready() const { return ready_; }
    void go() { process_.writeLine(""); }
    // Waits for the end: the exit code (-1 when it did not exit normally, or never started).
    int finish();
    // Every line it printed after "ready", once finished.
    const std::string& output() const { return output_; }

  private:
    static std::vector<std::string> withWaitGo(std::vector<std::string> arguments);
    PipedProcess process_;
    bool ready_ = false;
    std::string output_;
};

}  // namespace zv::tools
