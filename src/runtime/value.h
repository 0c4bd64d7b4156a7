#pragma once
// Value: the run-time's dynamically typed value, used where the system is dynamically typed
// (JSON nodes, form fields, table field get/put).
//
// Program text is bytes in the ANSI code page (Windows-1252) held in std::string. Floats carry
// the number of decimals they were made with, so that their text is stable ("1.50" stays 1.50).
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "runtime/date.h"

namespace zv::rt {

enum class Type { Nil, Integer, Float, Text, Date, Logic, Object };

// Name of a type as error reports write it ("NIL", "LONGINT", "FLOAT", "STRING", ...).
const char* typeName(Type t);

// Base of every object a Value can refer to. Shared ownership stands in for the run-time's
// garbage-collected objects: an object lives as long as any Value or owner holds it.
class Object {
  public:
    virtual ~Object() = default;
    virtual const char* className() const = 0;
};
using ObjectRef = std::shared_ptr<Object>;

struct FloatValue {
    double value = 0.0;
    int decimals = 0;
    friend bool operator==(const FloatValue&, const FloatValue&) = default;
};

class Value {
  public:
    Value() = default;  // nil
    static Value integer(int64_t v) { return Value(Payload(v)); }
    static Value floating(double v, int decimals) {
        return Value(Payload(FloatValue{v, decimals}));
    }
    static Value text(std::string v) { return Value(Payload(std::move(v))); }
    static Value date(Date v) { return Value(Payload(v)); }
    static Value logic(bool v) { return Value(Payload(v)); }
    static Value object(ObjectRef v) { return Value(Payload(std::move(v))); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isNumeric() const { return type() == Type::Integer || type() == Type::Float; }

    // Typed reads. Each raises the run-time's argument error (RuntimeError) on another type,
    // except asDouble, which also reads integers.
    int64_t asInt() const;
    double asDouble() const;
    int decimals() const;  // 0 for integers
    const std::string& asText() const;
    Date asDate() const;
    bool asLogic() const;
    const ObjectRef& asObject() const;

    // The run-time's emptiness rule: nil; integer or float zero; text that is empty or holds
    // only blanks, tabs, CR and LF; logic false; the empty date; an empty object reference.
    bool isBlank() const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    using Payload =
        std::variant<std::monostate, int64_t, FloatValue, std::string, Date, bool, ObjectRef>;
    explicit Value(Payload p) : v_(std::move(p)) {}
    [[noreturn]] void mismatch(Type wanted) const;
    Payload v_;
};

}  // namespace zv::rt
