#pragma once
// The compiled form of a key or FOR expression: a typed tree, built once by the parser.
//
// Every node's result type is fixed at compile time, so evaluation calls the one typed entry
// point that matches (text(), number(), date() or logic()) and never inspects a variant. Field
// references carry their name and format; nothing is parsed or looked up by type at run time.
// Internal to the evaluator: other subsystems use expression.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/engine/field_info.h"
#include "import/engine/record_context.h"
#include "runtime/date.h"

namespace zv::engine::expr {

// A number as the run-time carries it: its value plus the width and decimals that STR() uses
// when it is called without a width. `width` counts the integer positions (sign included);
// 0 means "by value": 10 positions, or 20 for values beyond ten digits.
struct Num {
    double value = 0.0;
    int16_t width = 0;
    int16_t decimals = 0;
};

// Raised while compiling; Expression::compile turns it into its error text.
class CompileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the compiler knows about a node's result.
struct Shape {
    char type = 'C';          // 'C', 'N', 'D' or 'L'
    int length = -1;          // 'C': the text length when every record gives the same; else -1
    bool formatKnown = true;  // 'N': STR() without a width is certain (see wholeDefault)
    bool descended = false;   // DESCEND() of text went into the value (its bytes complemented)
};

class Node {
  public:
    explicit Node(Shape shape) : shape_(shape) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const Shape& shape() const { return shape_; }
    char type() const { return shape_.type; }

    // Typed evaluation; only the entry point of the node's own type may be called.
    virtual std::string text(const RecordContext& rec) const;
    virtual Num number(const RecordContext& rec) const;
    virtual rt::Date date(const RecordContext& rec) const;
    virtual bool logic(const RecordContext& rec) const;

    // True when the value depends on neither the record nor anything else that may change.
    virtual bool constant() const { return false; }
    // The field a node reads when it is nothing but a field reference, else nullptr.
    virtual const FieldInfo* plainField() const { return nullptr; }

  private:
    Shape shape_;
};

using NodePtr = std::unique_ptr<Node>;
using Args = std::vector<NodePtr>;

// Literals.
NodePtr makeText(std::string value, bool descended = false);
NodePtr makeNumber(Num value, bool formatKnown);
NodePtr makeDate(rt::Date value);
NodePtr makeLogic(bool value);

// A reference to one field of the table. Requires a type the evaluator reads (C, N, F, I, D,
// L); CompileError otherwise.
NodePtr makeField(const FieldInfo& field);

// A node computed from its arguments by one function of the matching result type. `pure`
// says the result depends on the arguments only; a pure call of constants is folded into a
// literal at once. The shape inherits `descended` from the arguments.
struct CallFns {
    std::string (*text)(const Args&, const RecordContext&) = nullptr;
    Num (*number)(const Args&, const RecordContext&) = nullptr;
    rt::Date (*date)(const Args&, const RecordContext&) = nullptr;
    bool (*logic)(const Args&, const RecordContext&) = nullptr;
};
NodePtr makeCall(Shape shape, CallFns fns, Args args, bool pure = true);

// STR() without a width is certain for a plain numeric field (its width and decimals) and for
// a whole number computed from fields without decimals, integer literals, RECNO(), LEN(), AT(),
// ASC() or date differences (10 positions, 20 beyond ten digits). Everything else has a
// default text form that run-times disagree on, and keys that use it are refused.
// True when `n` is such a whole number or a numeric field without decimals.
bool wholeDefault(const Node& n);

// Integer part of a numeric argument as the run-time takes it (truncated, clamped to int).
int64_t intArg(const Node& n, const RecordContext& rec);
// The same for a constant node; nullopt when the node is not a constant number.
std::optional<int64_t> constantInt(const Node& n);

}  // namespace zv::engine::expr
