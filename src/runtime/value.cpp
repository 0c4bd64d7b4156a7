/*
 * Implements the typed reads, the emptiness rule and the type names of Value. Each read looks for
 * its own alternative in the variant. On any other alternative it throws an argument error that
 * names the held type and the wanted type.
 */
#include "runtime/value.h"

#include "runtime/runtime_error.h"

namespace zv::rt {

const char* typeName(Type t) {
    switch (t) {
        case Type::Nil:
            return "NIL";
        case Type::Integer:
            return "LONGINT";
        case Type::Float:
            return "FLOAT";
        case Type::Text:
            return "STRING";
        case Type::Date:
            return "DATE";
        case Type::Logic:
            return "LOGIC";
        case Type::Object:
            return "OBJECT";
    }
    return "UNKNOWN";
}

// The record sets argument 1, subsystem BASE and the description "Data type error", together with
// the held and wanted types; no operation or file is set.
void Value::mismatch(Type wanted) const {
    ErrorRecord r;
    r.genCode = GenCode::Arg;
    r.subSystem = "BASE";
    r.description = "Data type error";
    r.argType = type();
    r.argTypeReq = wanted;
    r.argNum = 1;
    throw RuntimeError(std::move(r));
}

// mismatch is [[noreturn]], so control never leaves a read without a value.
int64_t Value::asInt() const {
    if (auto p = std::get_if<int64_t>(&v_)) return *p;
    mismatch(Type::Integer);
}
double Value::asDouble() const {
    if (auto p = std::get_if<FloatValue>(&v_)) return p->value;
    // An integer is widened to double; a float gives its value whatever its decimals are.
    if (auto p = std::get_if<int64_t>(&v_)) return static_cast<double>(*p);
    mismatch(Type::Float);
}
// Never raises: text, dates and every other type that is not a float give 0.
int Value::decimals() const {
    if (auto p = std::get_if<FloatValue>(&v_)) return p->decimals;
    return 0;
}
const std::string& Value::asText() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    mismatch(Type::Text);
}
Date Value::asDate() const {
    if (auto p = std::get_if<Date>(&v_)) return *p;
    mismatch(Type::Date);
}
bool Value::asLogic() const {
    if (auto p = std::get_if<bool>(&v_)) return *p;
    mismatch(Type::Logic);
}
const ObjectRef& Value::asObject() const {
    if (auto p = std::get_if<ObjectRef>(&v_)) return *p;
    mismatch(Type::Object);
}

// Each std::get relies on type() following the Payload order, so a branch reads the alternative it
// checked. Example: "" and " \t\r\n" are blank, " x" is not; a float 0.0 with 2 decimals is blank.
bool Value::isBlank() const {
    switch (type()) {
        case Type::Nil:
            return true;
        case Type::Integer:
            return std::get<int64_t>(v_) == 0;
        case Type::Float:
            return std::get<FloatValue>(v_).value == 0.0;
        case Type::Text:
            for (char c : std::get<std::string>(v_))
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
            return true;
        case Type::Date:
            return std::get<Date>(v_).empty();
        case Type::Logic:
            return !std::get<bool>(v_);
        case Type::Object:
            return std::get<ObjectRef>(v_) == nullptr;
    }
    return true;
}

}  // namespace zv::rt
