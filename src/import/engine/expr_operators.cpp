/*
 * Builds the nodes for the binary and unary operators. makeBinary and makeUnary check the operand
 * types while the tree is compiled, choose one evaluation function for the result type, and pass
 * it with the operands to makeCall, which may fold constant operands into a literal. Comparisons
 * combine one three-way compare per operand type with one predicate template per operator, so each
 * pairing is a separate plain function pointer. Any type combination without a function raises
 * CompileError through mismatch, so evaluation never sees mixed types.
 */
#include "import/engine/expr_operators.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "import/engine/expr_text.h"
#include "runtime/runtime_error.h"
#include "runtime/settings.h"

namespace zv::engine::expr {

namespace {

// Operator spelling, used only in error messages; any token not listed here shows as "?".
const char* opText(Tok op) {
    switch (op) {
        case Tok::Plus:
            return "+";
        case Tok::Minus:
            return "-";
        case Tok::Star:
            return "*";
        case Tok::Slash:
            return "/";
        case Tok::Eq:
            return "=";
        case Tok::ExactEq:
            return "==";
        case Tok::NotEq:
            return "!=";
        case Tok::Less:
            return "<";
        case Tok::LessEq:
            return "<=";
        case Tok::Greater:
            return ">";
        case Tok::GreaterEq:
            return ">=";
        case Tok::Dollar:
            return "$";
        case Tok::And:
            return ".AND.";
        case Tok::Or:
            return ".OR.";
        case Tok::Not:
            return ".NOT.";
        default:
            return "?";
    }
}

[[noreturn]] void mismatch(Tok op, const Node& l, const Node& r) {
    throw CompileError(std::string("operator ") + opText(op) + " cannot combine " +
                       std::string(1, l.type()) + " and " + std::string(1, r.type()));
}

// The length of a concatenation is known only when both sides have a fixed length: 5 and 3 give 8,
// and -1 on either side gives -1.
int sumLength(const Node& l, const Node& r) {
    int a = l.shape().length, b = r.shape().length;
    return a < 0 || b < 0 ? -1 : a + b;
}

// Keeps operand order: every function below reads a[0] as the left operand and a[1] as the right.
Args pair(NodePtr l, NodePtr r) {
    Args a;
    a.push_back(std::move(l));
    a.push_back(std::move(r));
    return a;
}

// --- text ---
std::string concat(const Args& a, const RecordContext& rec) {
    std::string s = a[0]->text(rec);
    s += a[1]->text(rec);
    return s;
}
// text - text: "AB  " - "CD" trims to "AB", appends "CD" and then the two removed blanks, giving
// "ABCD  ". The result is as long as both operands together, which is what sumLength predicts.
// Only spaces count as trailing blanks here.
std::string concatTrim(const Args& a, const RecordContext& rec) {
    std::string l = a[0]->text(rec);
    size_t kept = trimTrailing(l).size();
    size_t blanks = l.size() - kept;
    l.resize(kept);
    l += a[1]->text(rec);
    l.append(blanks, ' ');
    return l;
}

// --- numbers ---
Num sum(const Args& a, const RecordContext& rec) {
    // Width 0 makes STR() size the result by its value. The result carries the larger of the two
    // decimal counts, so 1.5 + 2.25 carries 2.
    Num l = a[0]->number(rec), r = a[1]->number(rec);
    return {l.value + r.value, 0, std::max(l.decimals, r.decimals)};
}
Num difference(const Args& a, const RecordContext& rec) {
    Num l = a[0]->number(rec), r = a[1]->number(rec);
    return {l.value - r.value, 0, std::max(l.decimals, r.decimals)};
}
Num product(const Args& a, const RecordContext& rec) {
    Num l = a[0]->number(rec), r = a[1]->number(rec);
    // Decimal counts add up, so 1.5 * 2.25 carries 3.
    return {l.value * r.value, 0, static_cast<int16_t>(l.decimals + r.decimals)};
}
Num quotient(const Args& a, const RecordContext& rec) {
    Num l = a[0]->number(rec), r = a[1]->number(rec);
    // A zero divisor raises the run-time error instead of yielding an infinity. The decimals come
    // from the run-time setting, which is read at every evaluation.
    if (r.value == 0.0)
        rt::raise(rt::GenCode::ZeroDiv, "BASE", "/", "Zero divisor in an index expression");
    return {l.value / r.value, 0, static_cast<int16_t>(rt::settings().decimals)};
}
Num negate(const Args& a, const RecordContext& rec) {
    Num n = a[0]->number(rec);
    // Negating 0 returns +0, not -0.
    n.value = n.value == 0.0 ? 0.0 : -n.value;
    return n;
}
// Unary plus returns the operand unchanged, including its width and decimals.
Num identity(const Args& a, const RecordContext& rec) {
    return a[0]->number(rec);
}

// --- dates ---
int64_t days(const Num& n) {
    // Day counts are truncated toward zero: 2.9 adds 2 days and -2.9 subtracts 2.
    return static_cast<int64_t>(std::trunc(n.value));
}
rt::Date datePlus(const Args& a, const RecordContext& rec) {
    rt::Date d = a[0]->date(rec);
    return rt::Date::fromJulian(d.julian() + days(a[1]->number(rec)));
}
// num + date: here the date is the right operand, a[1].
rt::Date numPlusDate(const Args& a, const RecordContext& rec) {
    rt::Date d = a[1]->date(rec);
    return rt::Date::fromJulian(d.julian() + days(a[0]->number(rec)));
}
rt::Date dateMinus(const Args& a, const RecordContext& rec) {
    rt::Date d = a[0]->date(rec);
    return rt::Date::fromJulian(d.julian() - days(a[1]->number(rec)));
}
// Whole days between the dates, with width 0 and no decimals. A date minus a date three days
// earlier gives 3.
Num dateDiff(const Args& a, const RecordContext& rec) {
    return {static_cast<double>(a[0]->date(rec).julian() - a[1]->date(rec).julian()), 0, 0};
}

// --- comparisons: one three-way compare per type, one predicate per operator ---
int cmpText(const Args& a, const RecordContext& rec) {
    // Through compareText, "ABC" = "AB" is true but "AB" = "ABC" is false, because only a shorter
    // left side counts as less. The == operator uses exactText instead.
    return compareText(a[0]->text(rec), a[1]->text(rec));
}
template <typename T>
int threeWay(T l, T r) {
    // Uses only operator<, and returns -1, 0 or 1.
    return l < r ? -1 : (r < l ? 1 : 0);
}
int cmpNumber(const Args& a, const RecordContext& rec) {
    return threeWay(a[0]->number(rec).value, a[1]->number(rec).value);
}
int cmpDate(const Args& a, const RecordContext& rec) {
    return threeWay(a[0]->date(rec).julian(), a[1]->date(rec).julian());
}
int cmpLogic(const Args& a, const RecordContext& rec) {
    // Logicals compare as ints, so .F. is less than .T..
    return threeWay<int>(a[0]->logic(rec), a[1]->logic(rec));
}

using Cmp = int (*)(const Args&, const RecordContext&);
// Each instantiation is a separate function, so predicate can return a plain pointer that CallFns
// stores without any captured state.
template <Cmp C>
bool eq(const Args& a, const RecordContext& r) {
    return C(a, r) == 0;
}
template <Cmp C>
bool ne(const Args& a, const RecordContext& r) {
    return C(a, r) != 0;
}
template <Cmp C>
bool lt(const Args& a, const RecordContext& r) {
    return C(a, r) < 0;
}
template <Cmp C>
bool le(const Args& a, const RecordContext& r) {
    return C(a, r) <= 0;
}
template <Cmp C>
bool gt(const Args& a, const RecordContext& r) {
    return C(a, r) > 0;
}
template <Cmp C>
bool ge(const Args& a, const RecordContext& r) {
    return C(a, r) >= 0;
}

// == on text compares bytes and lengths exactly, so "ABC" == "AB" is false.
bool exactText(const Args& a, const RecordContext& rec) {
    return a[0]->text(rec) == a[1]->text(rec);
}
bool contains(const Args& a, const RecordContext& rec) {
    // $ asks whether the left text occurs in the right one. An empty left text is never contained.
    return containsText(a[0]->text(rec), a[1]->text(rec));
}
bool both(const Args& a, const RecordContext& rec) {
    // Short-circuits, so the right operand is not evaluated when the left one is false. either()
    // does the same when the left one is true.
    return a[0]->logic(rec) && a[1]->logic(rec);
}
bool either(const Args& a, const RecordContext& rec) {
    return a[0]->logic(rec) || a[1]->logic(rec);
}
bool negation(const Args& a, const RecordContext& rec) {
    return !a[0]->logic(rec);
}

// ExactEq maps to eq because only text treats == differently, and comparison handles that case
// before calling this. Any token not listed falls to ge, which covers GreaterEq.
template <Cmp C>
bool (*predicate(Tok op))(const Args&, const RecordContext&) {
    switch (op) {
        case Tok::Eq:
        case Tok::ExactEq:
            return eq<C>;
        case Tok::NotEq:
            return ne<C>;
        case Tok::Less:
            return lt<C>;
        case Tok::LessEq:
            return le<C>;
        case Tok::Greater:
            return gt<C>;
        default:
            return ge<C>;
    }
}

// Both operands must share a type, and the result is logical. For numbers, dates and logicals, ==
// behaves exactly like =.
NodePtr comparison(Tok op, NodePtr l, NodePtr r) {
    if (l->type() != r->type()) mismatch(op, *l, *r);
    CallFns f;
    switch (l->type()) {
        case 'C':
            f.logic = op == Tok::ExactEq ? exactText : predicate<cmpText>(op);
            break;
        case 'N':
            f.logic = predicate<cmpNumber>(op);
            break;
        case 'D':
            f.logic = predicate<cmpDate>(op);
            break;
        default:
            // This covers 'L', the only shape type left after C, N and D.
            f.logic = predicate<cmpLogic>(op);
            break;
    }
    return makeCall({'L', -1, true}, f, pair(std::move(l), std::move(r)));
}

NodePtr arithmetic(Tok op, NodePtr l, NodePtr r) {
    char lt = l->type(), rt = r->type();
    CallFns f;
    // Only + and - apply to two texts. * or / on text falls through to mismatch at the end.
    if (lt == 'C' && rt == 'C' && (op == Tok::Plus || op == Tok::Minus)) {
        f.text = op == Tok::Plus ? concat : concatTrim;
        Shape s{'C', sumLength(*l, *r), true};
        return makeCall(s, f, pair(std::move(l), std::move(r)));
    }
    if (lt == 'N' && rt == 'N') {
        // STR() without a width stays certain only when both operands are whole-default numbers. A
        // literal such as 1.5 on either side makes the format unknown.
        bool known = wholeDefault(*l) && wholeDefault(*r);
        switch (op) {
            case Tok::Plus:
                f.number = sum;
                break;
            case Tok::Minus:
                f.number = difference;
                break;
            case Tok::Star:
                f.number = product;
                break;
            default:
                f.number = quotient;
                known = false;  // the quotient's decimals follow a run-time setting
                break;
        }
        return makeCall({'N', -1, known}, f, pair(std::move(l), std::move(r)));
    }
    // The remaining legal mixes involve dates. Anything else, such as date + date or num - date,
    // is a mismatch.
    if (op == Tok::Plus && lt == 'D' && rt == 'N')
        f.date = datePlus;
    else if (op == Tok::Plus && lt == 'N' && rt == 'D')
        f.date = numPlusDate;
    else if (op == Tok::Minus && lt == 'D' && rt == 'N')
        f.date = dateMinus;
    else if (op == Tok::Minus && lt == 'D' && rt == 'D')
        f.number = dateDiff;
    else
        mismatch(op, *l, *r);
    // The result type follows whichever function was set; only date - date leaves the date
    // function unset and yields a number.
    Shape s{f.date ? 'D' : 'N', -1, true};
    return makeCall(s, f, pair(std::move(l), std::move(r)));
}

}  // namespace

// Precedence is settled by the parser, so this only checks types. Every relational token except $
// reaches comparison through the default case.
NodePtr makeBinary(Tok op, NodePtr l, NodePtr r) {
    switch (op) {
        case Tok::Plus:
        case Tok::Minus:
        case Tok::Star:
        case Tok::Slash:
            return arithmetic(op, std::move(l), std::move(r));
        case Tok::Dollar:
            if (l->type() != 'C' || r->type() != 'C') mismatch(op, *l, *r);
            return makeCall({'L', -1, true}, {.logic = contains}, pair(std::move(l), std::move(r)));
        case Tok::And:
        case Tok::Or:
            if (l->type() != 'L' || r->type() != 'L') mismatch(op, *l, *r);
            return makeCall({'L', -1, true}, {.logic = op == Tok::And ? both : either},
                            pair(std::move(l), std::move(r)));
        default:
            return comparison(op, std::move(l), std::move(r));
    }
}

NodePtr makeUnary(Tok op, NodePtr operand) {
    Args a;
    if (op == Tok::Not) {
        if (operand->type() != 'L')
            throw CompileError("operator .NOT. needs a logical, not " +
                               std::string(1, operand->type()));
        a.push_back(std::move(operand));
        return makeCall({'L', -1, true}, {.logic = negation}, std::move(a));
    }
    if (operand->type() != 'N')
        throw CompileError(std::string("unary ") + opText(op) + " needs a number, not " +
                           std::string(1, operand->type()));
    Shape s = operand->shape();
    // The operand's shape is copied, but formatKnown is recomputed. It stays true only for a
    // whole-default operand that is not a plain field reference, so -FIELD always has an unknown
    // STR() default.
    s.formatKnown = wholeDefault(*operand) && !operand->plainField();
    a.push_back(std::move(operand));
    return makeCall(s, {.number = op == Tok::Minus ? negate : identity}, std::move(a));
}

}  // namespace zv::engine::expr
