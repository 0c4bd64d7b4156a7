/*
 * Builds and throws the run-time error. raise fills an ErrorRecord; the RuntimeError constructor
 * turns it into a one-line summary for what() and copies the current call stack. The two text
 * helpers name generic and operating-system codes for reports.
 */
#include "runtime/runtime_error.h"

#include <cstring>

namespace zv::rt {

namespace {
// Example: empty subsystem, code Open, operation "DBUSEAREA", no description and file "a.dbf" give
// "BASE/21 DBUSEAREA: Open error (a.dbf)".
std::string summary(const ErrorRecord& r) {
    std::string s = r.subSystem.empty() ? std::string("BASE") : r.subSystem;
    s += "/" + std::to_string(static_cast<uint32_t>(r.genCode));
    if (!r.operation.empty()) s += " " + r.operation;
    s += ": " + (r.description.empty() ? genCodeText(r.genCode) : r.description);
    if (!r.fileName.empty()) s += " (" + r.fileName + ")";
    return s;
}
}  // namespace

// The base class is initialized first, so summary reads record before it is moved into record_;
// stack_ is declared after record_ and filled last.
RuntimeError::RuntimeError(ErrorRecord record)
    : std::runtime_error(summary(record)), record_(std::move(record)), stack_(callStack()) {}

// Fields not passed here keep the ErrorRecord defaults, such as argNum 0 and argType Nil.
void raise(GenCode code, std::string subSystem, std::string operation, std::string description,
           std::string fileName, uint32_t osCode) {
    ErrorRecord r;
    r.genCode = code;
    r.subSystem = std::move(subSystem);
    r.operation = std::move(operation);
    r.description = std::move(description);
    r.fileName = std::move(fileName);
    r.osCode = osCode;
    throw RuntimeError(std::move(r));
}

std::string genCodeText(GenCode code) {
    switch (code) {
        case GenCode::None:
            return "No error";
        case GenCode::Arg:
            return "Argument error";
        case GenCode::Bound:
            return "Bound error";
        case GenCode::StrOverflow:
            return "String overflow";
        case GenCode::NumOverflow:
            return "Numeric overflow";
        case GenCode::ZeroDiv:
            return "Zero divisor";
        case GenCode::NumErr:
            return "Numeric error";
        case GenCode::Syntax:
            return "Syntax error";
        case GenCode::Complexity:
            return "Operation too complex";
        case GenCode::Mem:
            return "Memory low";
        case GenCode::NoFunc:
            return "Undefined function";
        case GenCode::NoMethod:
            return "No exported method";
        case GenCode::NoVar:
            return "Variable does not exist";
        case GenCode::NoAlias:
            return "Alias does not exist";
        case GenCode::NoVarMethod:
            return "No exported variable";
        case GenCode::BadAlias:
            return "Illegal characters in alias";
        case GenCode::DupAlias:
            return "Alias already in use";
        case GenCode::Create:
            return "Create error";
        case GenCode::Open:
            return "Open error";
        case GenCode::Close:
            return "Close error";
        case GenCode::Read:
            return "Read error";
        case GenCode::Write:
            return "Write error";
        case GenCode::Print:
            return "Print error";
        case GenCode::Unsupported:
            return "Operation not supported";
        case GenCode::Limit:
            return "Limit exceeded";
        case GenCode::Corruption:
            return "Corruption detected";
        case GenCode::DataType:
            return "Data type error";
        case GenCode::DataWidth:
            return "Data width error";
        case GenCode::NoTable:
            return "Workarea not in use";
        case GenCode::NoOrder:
            return "Workarea not indexed";
        case GenCode::Shared:
            return "Exclusive required";
        case GenCode::Unlocked:
            return "Lock required";
        case GenCode::ReadOnly:
            return "Write not allowed";
        case GenCode::AppendLock:
            return "Append lock failed";
        case GenCode::Lock:
            return "Lock failure";
    }
    // Reached only for a value outside the listed enumerators, such as a code cast from the
    // unlisted number 9.
    return "Unknown error";
}

std::string osErrorText(uint32_t code) {
    if (code == 0) return "No error";
    // A nonzero code is written as its number, a blank and the C library's strerror text for that
    // number.
    return std::to_string(code) + " " + std::strerror(static_cast<int>(code));
}

}  // namespace zv::rt
