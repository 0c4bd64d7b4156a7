/*
 * Keeps the handler's state in one function-local static: install fills it, uninstall resets it to
 * defaults, and errorHandler reads its folder and lock to write the report, release the lock and
 * end the process. handleException sorts an exception into a record and a stack before handing it
 * on.
 */
#include "app/error_handler.h"

#include <unistd.h>

#include "app/error_report.h"
#include "app/log_file.h"

namespace zv::app {

namespace {
struct HandlerState {
    bool installed = false;
    std::string folder;
    InstanceLock* lock = nullptr;
};
HandlerState& state() {
    static HandlerState s;
    return s;
}
}  // namespace

void installErrorHandler(std::string folder, InstanceLock* lock) {
    state() = {true, std::move(folder), lock};
}
void uninstallErrorHandler() {
    state() = {};
}
bool errorHandlerInstalled() {
    return state().installed;
}

void writeErrorReport(const std::string& folder, const rt::ErrorRecord* record,
                      const std::vector<rt::CallFrame>& stack) {
    appendLogBlock(folder + kErrorLogName, errorBlock(record, stack, currentStamp()));
}

void errorHandler(const rt::ErrorRecord* record, const std::vector<rt::CallFrame>& stack) {
    HandlerState& s = state();
    writeErrorReport(s.folder, record, stack);
    // The report is written before the lock is released, and _exit skips destructors and exit
    // handlers, so no scope guard of the caller runs afterwards.
    if (s.lock) s.lock->release();
    ::_exit(kErrorExitCode);
}

void handleException(std::exception_ptr error) {
    if (!errorHandlerInstalled()) std::rethrow_exception(error);
    try {
        std::rethrow_exception(error);
    } catch (const rt::RuntimeError& e) {
        errorHandler(&e.record(), e.stack());
    } catch (const std::exception& e) {
        rt::ErrorRecord record;
        record.description = e.what();
        record.subSystem = "BASE";
        errorHandler(&record, rt::callStack());
    } catch (...) {
        errorHandler(nullptr, rt::callStack());
    }
}

}  // namespace zv::app
