/*
 * Turns expression text into a typed node tree. parse tokenizes the text, caps the token count,
 * and runs a Parser that walks the tokens by recursive descent, one method per precedence level
 * from orExpr down to primary. Each level builds its nodes through makeBinary, makeUnary,
 * makeFunction or makeField, so type errors surface as CompileError during parsing. Each field
 * reference is checked against the table's fields and recorded once, under its upper-case name, in
 * the result's fieldsUsed.
 */
#include "import/engine/expr_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "import/engine/expr_functions.h"
#include "import/engine/expr_lexer.h"
#include "import/engine/expr_operators.h"

namespace zv::engine::expr {

namespace {

// Bytes go through unsigned char so that std::toupper always gets a non-negative value. Field and
// alias matching both depend on this function.
std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A numeric literal carries the format the run-time gives it: integers the default width;
// a literal with a point its written decimals. How wide STR() shows such a literal without a
// width argument is not settled, so its format counts as unknown.
NodePtr numberLiteral(const std::string& t) {
    // "12" gives value 12 with no decimals and a known format. "1.25" gives 2 decimals, counted as
    // the characters after the point, and an unknown format. "5." gives 0 decimals but is still
    // unknown. The width stays 0 in every case.
    size_t dot = t.find('.');
    Num n{std::strtod(t.c_str(), nullptr), 0, 0};
    if (dot == std::string::npos) return makeNumber(n, true);
    n.decimals = static_cast<int16_t>(t.size() - dot - 1);
    return makeNumber(n, false);
}

class Parser {
  public:
    // The token vector is owned, while the field list is only referenced and must outlive the
    // Parser. The alias is upper-cased once here.
    Parser(std::vector<Token> toks, const std::vector<FieldInfo>& fields, std::string_view alias)
        : toks_(std::move(toks)), fields_(fields), alias_(upperAscii(alias)) {}

    // Parses a single expression and then requires End, so leftover tokens, as in "A B", fail.
    ParseResult run() {
        ParseResult r;
        r.root = orExpr();
        if (peek().kind != Tok::End) unexpected();
        r.fieldsUsed = std::move(used_);
        return r;
    }

  private:
    // No method consumes the End token, so pos_ stays inside the vector as long as the tokens end
    // with one.
    const Token& peek() const { return toks_[pos_]; }
    const Token& take() { return toks_[pos_++]; }
    bool accept(Tok k) {
        if (peek().kind != k) return false;
        ++pos_;
        return true;
    }

    // The reported position is 1-based (t.pos + 1). Unsupported tokens are named as such.
    [[noreturn]] void unexpected() const {
        const Token& t = peek();
        std::string what =
            t.kind == Tok::End ? std::string("end of expression") : "'" + t.text + "'";
        if (t.kind == Tok::Unsupported) what = "unsupported operator '" + t.text + "'";
        throw CompileError("unexpected " + what + " at position " + std::to_string(t.pos + 1));
    }
    void expect(Tok k) {
        if (!accept(k)) unexpected();
    }

    // The loops are left-associative: A .OR. B .OR. C builds (A .OR. B) .OR. C. andExpr works the
    // same way.
    NodePtr orExpr() {
        NodePtr l = andExpr();
        while (accept(Tok::Or)) l = makeBinary(Tok::Or, std::move(l), andExpr());
        return l;
    }
    NodePtr andExpr() {
        NodePtr l = notExpr();
        while (accept(Tok::And)) l = makeBinary(Tok::And, std::move(l), notExpr());
        return l;
    }
    NodePtr notExpr() {
        // .NOT. binds looser than comparisons, so .NOT. A = B negates the comparison. Repeated
        // .NOT. nests.
        if (accept(Tok::Not)) return makeUnary(Tok::Not, notExpr());
        return relExpr();
    }
    static bool relational(Tok k) {
        switch (k) {
            case Tok::Eq:
            case Tok::ExactEq:
            case Tok::NotEq:
            case Tok::Less:
            case Tok::LessEq:
            case Tok::Greater:
            case Tok::GreaterEq:
            case Tok::Dollar:
                return true;
            default:
                return false;
        }
    }
    // A = B = C parses as (A = B) = C. That compiles only if C is logical, since the first
    // comparison yields a logical.
    NodePtr relExpr() {
        NodePtr l = addExpr();
        while (relational(peek().kind)) {
            Tok op = take().kind;
            l = makeBinary(op, std::move(l), addExpr());
        }
        return l;
    }
    NodePtr addExpr() {
        NodePtr l = mulExpr();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            Tok op = take().kind;
            l = makeBinary(op, std::move(l), mulExpr());
        }
        return l;
    }
    NodePtr mulExpr() {
        NodePtr l = unary();
        while (peek().kind == Tok::Star || peek().kind == Tok::Slash) {
            Tok op = take().kind;
            l = makeBinary(op, std::move(l), unary());
        }
        return l;
    }
    // Sign binds tighter than * and /: -2 * 3 is (-2) * 3.
    NodePtr unary() {
        if (peek().kind == Tok::Minus || peek().kind == Tok::Plus) {
            Tok op = take().kind;
            return makeUnary(op, unary());
        }
        return primary();
    }

    NodePtr primary() {
        const Token& t = peek();
        switch (t.kind) {
            case Tok::Number:
                return numberLiteral(take().text);
            case Tok::String:
                return makeText(take().text);
            case Tok::True:
                take();
                return makeLogic(true);
            case Tok::False:
                take();
                return makeLogic(false);
            case Tok::LParen: {
                take();
                NodePtr inner = orExpr();
                expect(Tok::RParen);
                return inner;
            }
            case Tok::Ident:
                break;
            default:
                unexpected();
        }
        // A name followed by "(" is a function call, and "F()" passes no arguments. Otherwise the
        // name is a field, optionally qualified by an alias.
        std::string name = take().text;
        if (accept(Tok::LParen)) {
            Args args;
            if (!accept(Tok::RParen)) {
                do args.push_back(orExpr());
                while (accept(Tok::Comma));
                expect(Tok::RParen);
            }
            return makeFunction(name, std::move(args));
        }
        if (accept(Tok::Alias)) {
            // Only FIELD, _FIELD or the table's own upper-cased alias may qualify a field, and an
            // identifier must follow the ->.
            if (name != "FIELD" && name != "_FIELD" && name != alias_)
                throw CompileError("alias " + name + "-> does not name this table");
            if (peek().kind != Tok::Ident) unexpected();
            name = take().text;
        }
        return field(name);
    }

    NodePtr field(const std::string& name) {
        // The lookup is a linear search on upper-cased field names. A field referenced twice is
        // listed once in used_, in order of first appearance.
        auto it = std::find_if(fields_.begin(), fields_.end(),
                               [&](const FieldInfo& f) { return upperAscii(f.name) == name; });
        if (it == fields_.end()) throw CompileError("unknown field " + name);
        if (std::find(used_.begin(), used_.end(), name) == used_.end()) used_.push_back(name);
        FieldInfo f = *it;
        f.name = name;  // the context looks fields up by their upper-case name
        return makeField(f);
    }

    std::vector<Token> toks_;
    size_t pos_ = 0;
    const std::vector<FieldInfo>& fields_;
    std::string alias_;
    std::vector<std::string> used_;
};

}  // namespace

ParseResult parse(std::string_view text, const std::vector<FieldInfo>& fields,
                  std::string_view alias) {
    // A tag stores at most 510 characters of expressions; the bound keeps the recursion of
    // parsing, evaluating and destroying the tree shallow whatever text arrives.
    constexpr size_t kMaxTokens = 1024;
    // The limit of 1024 includes the closing End token, which is why the message counts one less
    // on each side.
    std::vector<Token> toks = tokenize(text);
    if (toks.size() > kMaxTokens)
        throw CompileError("expression too long (" + std::to_string(toks.size() - 1) +
                           " tokens, at most " + std::to_string(kMaxTokens - 1) + ")");
    return Parser(std::move(toks), fields, alias).run();
}

}  // namespace zv::engine::expr
