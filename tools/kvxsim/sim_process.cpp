/*
 * Wraps PipedProcess for a kvxsim run: the constructor adds --wait-go and blocks on the first
 * output line, which must be "ready"; finish drains the remaining output and returns the exit
 * code.
 */
#include "sim_process.h"

namespace zv::tools {

std::vector<std::string> SimProcess::withWaitGo(std::vector<std::string> arguments) {
    arguments.push_back("--wait-go");
    return arguments;
}

SimProcess::SimProcess(const std::string& program, std::vector<std::string> arguments)
    : process_(program, withWaitGo(std::move(arguments))) {
    ready_ = process_.started() && process_.readLine() == "ready";
}

int SimProcess::finish() {
    process_.closeInput();  // a user still waiting for its go ends its wait
    // Stops at the first empty line, which readLine also returns at end of output.
    for (std::string line = process_.readLine(); !line.empty(); line = process_.readLine())
        output_ += line + "\n";
    return process_.wait();
}

}  // namespace zv::tools
