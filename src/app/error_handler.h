#pragma once
// The one error handler for run-time errors: writes a full report to "VOERROR.LOG" beside the
// program, releases the instance lock and ends the process at once. Start-up installs it; the
// event-dispatch boundary and start-up itself hand it every exception that escapes.
#include <exception>
#include <string>
#include <vector>

#include "app/instance_lock.h"
#include "runtime/call_level.h"
#include "runtime/runtime_error.h"

namespace zv::app {

inline constexpr const char* kErrorLogName = "VOERROR.LOG";
// Exit status of a process ended by the handler.
inline constexpr int kErrorExitCode = 1;

// Makes the handler active: reports go to `folder` + "VOERROR.LOG" and `lock` (not owned; may
// be null) is released before the end. uninstallErrorHandler() makes it inactive again.
void installErrorHandler(std::string folder, InstanceLock* lock);
void uninstallErrorHandler();
bool errorHandlerInstalled();

// Appends the error block for `record` (null: no record) and `stack` (innermost first) to
// `folder` + "VOERROR.LOG". Returns normally; the handler below is what ends the process.
void writeErrorReport(const std::string& folder, const rt::ErrorRecord* record,
                      const std::vector<rt::CallFrame>& stack);

// The installed handler: report, lock release, _exit(kErrorExitCode). No message box, no
// cleanup. Requires an installed handler.
[[noreturn]] void errorHandler(const rt::ErrorRecord* record,
                               const std::vector<rt::CallFrame>& stack);

// The dispatch boundary's entry: a RuntimeError is reported with its record and the stack where
// it was made; another std::exception as a record with its text as description; anything else
// without a record. Without an installed handler the exception is rethrown.
[[noreturn]] void handleException(std::exception_ptr error);

}  // namespace zv::app
