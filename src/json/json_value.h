#pragma once
// JSONVALUE: one node of the JSON tree (string, number, logic, null, object or array).
//
// A node carries a type code (fixed numbers, see JsonType) and a payload whose kind always
// matches the code: every typed write sets both together. Nodes are shared: callers hold them
// through NodeRef (containers hand out one per member on request, see member_slot.h), and an
// object or array node holds its container by reference, so one container may hang under
// several nodes.
//
// Typed reads convert the payload to the type asked for. Reads that cannot convert (a scalar
// view of an object, a date view of a number, a number too large for the target) raise the
// run-time error (rt::RuntimeError) and change nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/date.h"
#include "runtime/value.h"

namespace zv::json {

class JSONOBJECT;
class JSONARRAY;
class JSONVALUE;
using NodeRef = std::shared_ptr<JSONVALUE>;

// Type codes; stored trees and callers rely on the numbers.
enum JsonType : int32_t {
    kJsonString = 0,
    kJsonInteger = 1,
    kJsonFloat = 2,
    kJsonLogic = 3,
    kJsonNull = 4,
    kJsonObject = 5,
    kJsonArray = 6,
};

class JSONVALUE {
  public:
    JSONVALUE() = default;  // null
    // Takes `value` through VALASUSUAL's dispatch.
    explicit JSONVALUE(const rt::Value& value) { VALASUSUAL(value); }

    int32_t JSONTYPE() const { return static_cast<int32_t>(payload_.index()); }
    void SETJSONTYPEASNULL() { payload_ = Null{}; }

    // The payload as a run-time Value (null reads as the integer 0, containers as references).
    rt::Value VALASUSUAL() const;
    // Dispatch on the Value's type: logic, integer (beyond 32 bits: float), float, date, text,
    // JSONOBJECT, JSONARRAY; anything else makes the node null.
    const rt::Value& VALASUSUAL(const rt::Value& value);

    std::string VALASSTRING() const;
    const std::string& VALASSTRING(std::string text);

    uint8_t VALASBYTE() const;
    uint8_t VALASBYTE(uint8_t value);

    int32_t VALASLONGINT() const;
    int32_t VALASLONGINT(int32_t value);

    double VALASFLOAT() const;
    // `decimals` < 0 picks the fewest places that give back the same double.
    double VALASFLOAT(double value, int decimals = -1);
    int floatDecimals() const;  // decimal places of a float node, 0 otherwise

    bool VALASLOGIC() const;
    bool VALASLOGIC(bool value);

    rt::Date VALASDATE() const;
    rt::Date VALASDATE(rt::Date value);  // stored as the text YYYY-MM-DD, type code 0

    std::string VALASTIME() const;

    // The stored reference when it is a JSONOBJECT (a JSONARRAY), whatever the type code;
    // empty otherwise, also for scalar nodes.
    std::shared_ptr<JSONOBJECT> VALASOBJECT() const;
    std::shared_ptr<JSONARRAY> VALASARRAY() const;
    // Writes accept any class and set type code 5 (6).
    const rt::ObjectRef& VALASOBJECT(rt::ObjectRef object);
    const rt::ObjectRef& VALASARRAY(rt::ObjectRef array);

    // The stored text of a string node without a copy; null for other codes.
    const std::string* storedText() const { return std::get_if<std::string>(&payload_); }
    // The stored reference of an object or array node; null for other codes.
    const rt::ObjectRef* storedRef() const;

    // The run-time's emptiness rule applied to the payload (null counts as blank).
    bool isBlank() const;

  private:
    struct Float {
        double value;
        int decimals;
    };
    struct Null {};
    struct ObjectNode {
        rt::ObjectRef ref;
    };
    struct ArrayNode {
        rt::ObjectRef ref;
    };
    // Alternative index == type code.
    using Payload = std::variant<std::string, int32_t, Float, bool, Null, ObjectNode, ArrayNode>;

    double numberOf(const char* view) const;
    Payload payload_{Null{}};
};

}  // namespace zv::json
