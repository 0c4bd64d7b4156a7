#pragma once
// The run-time error: the record handed to the one error handler, carried by a C++ exception.
//
// A run-time error is raised where the system's behaviour says one happens (a failed table
// operation, a wrong argument type, an overflow). It is caught once, at the event-dispatch
// boundary installed by start-up, which writes the report and ends the process.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/call_level.h"
#include "runtime/value.h"

namespace zv::rt {

// Generic error codes of the run-time (the classic xBase numbering).
enum class GenCode : uint32_t {
    None = 0,
    Arg = 1,
    Bound = 2,
    StrOverflow = 3,
    NumOverflow = 4,
    ZeroDiv = 5,
    NumErr = 6,
    Syntax = 7,
    Complexity = 8,
    Mem = 11,
    NoFunc = 12,
    NoMethod = 13,
    NoVar = 14,
    NoAlias = 15,
    NoVarMethod = 16,
    BadAlias = 17,
    DupAlias = 18,
    Create = 20,
    Open = 21,
    Close = 22,
    Read = 23,
    Write = 24,
    Print = 25,
    Unsupported = 30,
    Limit = 31,
    Corruption = 32,
    DataType = 33,
    DataWidth = 34,
    NoTable = 35,
    NoOrder = 36,
    Shared = 37,
    Unlocked = 38,
    ReadOnly = 39,
    AppendLock = 40,
    Lock = 41,
};

// The run-time's text for a generic code ("Argument error", "Open error", ...).
std::string genCodeText(GenCode code);
// The text for an operating-system error code (0 gives "No error").
std::string osErrorText(uint32_t code);

// Every field the error report writes, in the report's order.
struct ErrorRecord {
    std::string arg;              // offending argument as text
    uint32_t argNum = 0;          // its position
    Type argType = Type::Nil;     // its type
    Type argTypeReq = Type::Nil;  // the type expected
    std::string callFuncSym;      // calling function
    std::string description;
    uint32_t osCode = 0;  // errno (POSIX) or GetLastError (Windows)
    uint32_t subCode = 0;
    std::string subCodeText;
    std::string subSystem;  // "DBFCDX", "BASE", ...
    GenCode genCode = GenCode::None;
    std::string operation;  // "DBUSEAREA", "FIELDPUT", ...
    uint32_t fileHandle = 0;
    std::string fileName;
    uintptr_t funcPtr = 0;
    std::string funcSym;
    uint32_t maxSize = 0;
    std::string methodSelf;  // class of the object a failing method ran on
    bool canDefault = false;
    bool canRetry = false;
    uint32_t tries = 0;
};

// The call stack is taken when the error is made, because it has unwound by the time the
// dispatch boundary hands the error to the handler.
class RuntimeError : public std::runtime_error {
  public:
    explicit RuntimeError(ErrorRecord record);
    const ErrorRecord& record() const { return record_; }
    // The call levels active where the error was made, innermost first.
    const std::vector<CallFrame>& stack() const { return stack_; }

  private:
    ErrorRecord record_;
    std::vector<CallFrame> stack_;
};

// Convenience for the common shape: generic code, subsystem, operation, description, file.
[[noreturn]] void raise(GenCode code, std::string subSystem, std::string operation,
                        std::string description, std::string fileName = {}, uint32_t osCode = 0);

}  // namespace zv::rt
