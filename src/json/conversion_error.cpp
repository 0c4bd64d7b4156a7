/*
 * Builds the run-time error records for JSONVALUE's conversion views and throws them as
 * RuntimeError, so neither function returns.
 */
#include "json/conversion_error.h"

#include "runtime/convert.h"
#include "runtime/runtime_error.h"

namespace zv::json::detail {

void typeMismatch(const char* operation, rt::Type got, rt::Type wanted) {
    rt::ErrorRecord r;
    r.genCode = rt::GenCode::Arg;
    r.subSystem = "BASE";
    r.operation = operation;
    r.methodSelf = "JSONVALUE";
    // The description names the operation and the payload's type, while argType and argTypeReq
    // carry the type found and the type wanted.
    r.description = std::string("Data type error: ") + operation + " cannot read a " +
                    rt::typeName(got) + " value";
    r.argType = got;
    r.argTypeReq = wanted;
    r.argNum = 1;
    throw rt::RuntimeError(std::move(r));
}

void numericOverflow(const char* operation, double value) {
    rt::ErrorRecord r;
    r.genCode = rt::GenCode::NumOverflow;
    r.subSystem = "BASE";
    r.operation = operation;
    r.methodSelf = "JSONVALUE";
    // The value goes in as decimal text from rt::plainDecimal with 0 decimals, and the description
    // reuses that same text.
    r.arg = rt::plainDecimal(value, 0);
    r.description = std::string("Numeric overflow: ") + r.arg + " does not fit " + operation;
    r.argType = rt::Type::Float;
    r.argNum = 1;
    throw rt::RuntimeError(std::move(r));
}

}  // namespace zv::json::detail
