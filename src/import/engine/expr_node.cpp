/*
 * Defines the expression tree: literal nodes for C, N, D and L, FieldRef to read a table field for
 * each record, and Call to forward to the evaluator functions in CallFns. Each node carries a
 * Shape and overrides only the entry for its type, so asking any other entry reaches the base
 * version, which throws logic_error. makeCall folds a pure call whose arguments are all constant
 * by evaluating it once against NoRecord and returning a literal, and it passes the descended flag
 * up the tree. intArg and constantInt turn numeric nodes into clamped integers for the function
 * builders.
 */
#include "import/engine/expr_node.h"

#include <cmath>
#include <utility>

#include "runtime/runtime_error.h"
#include "runtime/value.h"

namespace zv::engine::expr {

namespace {

[[noreturn]] void wrongEntry(const char* wanted, char type) {
    // A compiler fault, not a data problem: the builders type-check every node.
    throw std::logic_error(std::string("expression node of type ") + type + " asked for " + wanted);
}

class TextLiteral final : public Node {
  public:
    // The literal's length is its size in bytes with a known format, and the descended flag given
    // at creation is kept, so folded DESCEND text stays marked.
    TextLiteral(std::string v, bool descended)
        : Node({'C', static_cast<int>(v.size()), true, descended}), v_(std::move(v)) {}
    std::string text(const RecordContext&) const override { return v_; }
    bool constant() const override { return true; }

  private:
    std::string v_;
};

class NumberLiteral final : public Node {
  public:
    NumberLiteral(Num v, bool formatKnown) : Node({'N', -1, formatKnown}), v_(v) {}
    Num number(const RecordContext&) const override { return v_; }
    bool constant() const override { return true; }

  private:
    Num v_;
};

class DateLiteral final : public Node {
  public:
    explicit DateLiteral(rt::Date v) : Node({'D', -1, true}), v_(v) {}
    rt::Date date(const RecordContext&) const override { return v_; }
    bool constant() const override { return true; }

  private:
    rt::Date v_;
};

class LogicLiteral final : public Node {
  public:
    explicit LogicLiteral(bool v) : Node({'L', -1, true}), v_(v) {}
    bool logic(const RecordContext&) const override { return v_; }
    bool constant() const override { return true; }

  private:
    bool v_;
};

// Reads one field through the record context. A C field must come at its full width (the key
// length was fixed from it), so a shorter or longer text is a run-time error, as is a field
// that vanished from the table: either would otherwise give a wrong key.
class FieldRef final : public Node {
  public:
    FieldRef(const FieldInfo& f, Shape shape) : Node(shape), field_(f) {
        if (f.type == 'N' || f.type == 'F') {
            width_ = static_cast<int16_t>(f.decimals > 0 ? f.length - f.decimals - 1 : f.length);
            decimals_ = f.decimals;
        } else {
            width_ = 10;  // binary integer fields show as ten positions
        }
    }

    std::string text(const RecordContext& rec) const override {
        std::string t = read(rec).asText();
        // The length is compared in bytes against the field width that fixed the key length.
        if (t.size() != field_.length)
            rt::raise(rt::GenCode::DataWidth, "DBFCDX", "KEY EXPRESSION",
                      "Field " + field_.name + " gave " + std::to_string(t.size()) +
                          " characters for a width of " + std::to_string(field_.length));
        return t;
    }
    Num number(const RecordContext& rec) const override {
        // The Num carries the field's width and decimals, so STR with one argument formats it the
        // way the field is laid out.
        return {read(rec).asDouble(), width_, decimals_};
    }
    rt::Date date(const RecordContext& rec) const override { return read(rec).asDate(); }
    bool logic(const RecordContext& rec) const override { return read(rec).asLogic(); }
    // plainField lets builders read field metadata such as type, length and decimals.
    const FieldInfo* plainField() const override { return &field_; }

  private:
    rt::Value read(const RecordContext& rec) const {
        // The field is looked up by name each time a value is read.
        std::optional<rt::Value> v = rec.field(field_.name);
        if (!v)
            rt::raise(rt::GenCode::NoVar, "DBFCDX", "KEY EXPRESSION",
                      "Field " + field_.name + " is not in the record");
        return std::move(*v);
    }

    FieldInfo field_;
    int16_t width_ = 0;
    int16_t decimals_ = 0;
};

class Call final : public Node {
  public:
    Call(Shape shape, CallFns fns, Args args) : Node(shape), fns_(fns), args_(std::move(args)) {}
    std::string text(const RecordContext& rec) const override { return fns_.text(args_, rec); }
    Num number(const RecordContext& rec) const override { return fns_.number(args_, rec); }
    rt::Date date(const RecordContext& rec) const override { return fns_.date(args_, rec); }
    bool logic(const RecordContext& rec) const override { return fns_.logic(args_, rec); }

  private:
    CallFns fns_;
    Args args_;
};

// Context for folding constants: a pure call of constants never reads the record.
class NoRecord final : public RecordContext {
  public:
    // No field is found, nothing is deleted and the record number is 0. A pure call of constants
    // never asks for these.
    std::optional<rt::Value> field(std::string_view) const override { return std::nullopt; }
    bool deleted() const override { return false; }
    uint32_t recno() const override { return 0; }
};

}  // namespace

std::string Node::text(const RecordContext&) const {
    wrongEntry("text", type());
}
Num Node::number(const RecordContext&) const {
    wrongEntry("number", type());
}
rt::Date Node::date(const RecordContext&) const {
    wrongEntry("date", type());
}
bool Node::logic(const RecordContext&) const {
    wrongEntry("logic", type());
}

NodePtr makeText(std::string value, bool descended) {
    return std::make_unique<TextLiteral>(std::move(value), descended);
}
NodePtr makeNumber(Num value, bool formatKnown) {
    return std::make_unique<NumberLiteral>(value, formatKnown);
}
NodePtr makeDate(rt::Date value) {
    return std::make_unique<DateLiteral>(value);
}
NodePtr makeLogic(bool value) {
    return std::make_unique<LogicLiteral>(value);
}

NodePtr makeField(const FieldInfo& f) {
    switch (f.type) {
        case 'C':
            return std::make_unique<FieldRef>(f, Shape{'C', f.length, true});
        case 'N':
        case 'F':
        case 'I':
            return std::make_unique<FieldRef>(f, Shape{'N', -1, true});
        case 'D':
            return std::make_unique<FieldRef>(f, Shape{'D', -1, true});
        case 'L':
            return std::make_unique<FieldRef>(f, Shape{'L', -1, true});
        default:
            throw CompileError("field " + f.name + " of type " + std::string(1, f.type) +
                               " cannot be used in an index expression");
    }
}

NodePtr makeCall(Shape shape, CallFns fns, Args args, bool pure) {
    // Folding needs a pure call and every argument constant, so a pure call with no arguments
    // folds too.
    bool foldable = pure;
    for (const NodePtr& a : args) {
        foldable = foldable && a->constant();
        // The result is marked descended if any argument is.
        shape.descended = shape.descended || a->shape().descended;
    }
    // The call node is built before the decision so that folding evaluates through the same
    // CallFns that run at record time.
    auto call = std::make_unique<Call>(shape, fns, std::move(args));
    if (!foldable) return call;
    NoRecord none;
    switch (shape.type) {
        case 'C':
            return makeText(call->text(none), shape.descended);
        case 'N':
            return makeNumber(call->number(none), shape.formatKnown);
        case 'D':
            return makeDate(call->date(none));
        default:
            return makeLogic(call->logic(none));
    }
}

bool wholeDefault(const Node& n) {
    const FieldInfo* f = n.plainField();
    // True for a known-format number that either is not a plain field or is a field with no
    // decimals.
    return n.type() == 'N' && n.shape().formatKnown && (!f || f->decimals == 0);
}

int64_t intArg(const Node& n, const RecordContext& rec) {
    double v = std::trunc(n.number(rec).value);
    // A NaN fails every comparison, so !(v > -1e9) also catches it. Values are truncated and
    // clamped to ±1e9: 3.7 gives 3, -2.5 gives -2, and 5e12 gives 1000000000.
    if (!(v > -1e9)) return -1000000000;  // also NaN
    if (v > 1e9) return 1000000000;
    return static_cast<int64_t>(v);
}

std::optional<int64_t> constantInt(const Node& n) {
    // Only constant numeric nodes qualify. They are evaluated against an empty NoRecord.
    if (!n.constant() || n.type() != 'N') return std::nullopt;
    return intArg(n, NoRecord());
}

}  // namespace zv::engine::expr
