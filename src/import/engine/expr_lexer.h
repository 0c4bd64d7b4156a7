#pragma once
// Tokens of the xBase expression language as index tags store it.
#include <string>
#include <string_view>
#include <vector>

namespace zv::engine::expr {

enum class Tok {
    End,
    Ident,   // text: upper case
    Number,  // text: as written
    String,  // text: the contents without delimiters
    True,    // .T. / .Y.
    False,   // .F. / .N.
    And,     // .AND.
    Or,      // .OR.
    Not,     // .NOT. and !
    Alias,   // ->
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,       // =
    ExactEq,  // ==
    NotEq,    // != <> #
    Less,
    LessEq,
    Greater,
    GreaterEq,
    Dollar,
    Unsupported,  // an operator the evaluator does not implement (text says which)
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    size_t pos = 0;  // byte offset in the expression, for error messages
};

// Splits the whole text; CompileError on a character or literal that cannot start a token
// (an unterminated string, a stray '.', a control byte). The list ends with Tok::End.
std::vector<Token> tokenize(std::string_view text);

}  // namespace zv::engine::expr
