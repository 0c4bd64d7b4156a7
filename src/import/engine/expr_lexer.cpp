/*
 * Splits an index expression into Tokens in one left-to-right pass, recording each token's
 * starting byte offset for error messages. Identifiers are upper-cased, numbers are kept as
 * written, strings keep their contents without delimiters, and dotted words become logical
 * literals or logical operators. Other characters map to operators one or two characters long, and
 * characters with no meaning fail at once. Spaces, tabs and line breaks are skipped, and a closing
 * End token sits at the text length.
 */
#include "import/engine/expr_lexer.h"

#include <cctype>

#include "import/engine/expr_node.h"

namespace zv::engine::expr {

namespace {

bool identStart(char c) {
    // The cast to unsigned char keeps bytes above 127 from passing a negative value to the ctype
    // functions.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

[[noreturn]] void fail(std::string what, size_t pos) {
    // The position is shown one-based.
    throw CompileError(what + " at position " + std::to_string(pos + 1));
}

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    auto add = [&](Tok k, size_t start, std::string text = {}) {
        out.push_back(Token{k, std::move(text), start});
    };
    while (i < s.size()) {
        char c = s[i];
        size_t start = i;
        // Only these four whitespace bytes are skipped. Any other control byte reaches the
        // operator switch and fails.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (identStart(c)) {
            while (i < s.size() && identChar(s[i])) ++i;
            add(Tok::Ident, start, upperAscii(s.substr(start, i - start)));
        } else if (digit(c) || (c == '.' && i + 1 < s.size() && digit(s[i + 1]))) {
            while (i < s.size() && digit(s[i])) ++i;
            // A fraction is taken only when a digit follows the dot, so "1." ends the number
            // before the dot. A sign is never part of the number; it arrives as a Minus token.
            if (i < s.size() && s[i] == '.' && i + 1 < s.size() && digit(s[i + 1])) {
                ++i;
                while (i < s.size() && digit(s[i])) ++i;
            }
            add(Tok::Number, start, std::string(s.substr(start, i - start)));
        } else if (c == '"' || c == '\'' || c == '[') {
            // There are no escapes: the first closing delimiter ends the string, so only the other
            // quote kinds can appear inside it. An empty string is allowed.
            char close = c == '[' ? ']' : c;
            size_t end = s.find(close, i + 1);
            if (end == std::string_view::npos) fail("unterminated string", start);
            add(Tok::String, start, std::string(s.substr(i + 1, end - i - 1)));
            i = end + 1;
        } else if (c == '.') {
            // The word runs to the next dot and is compared in upper case, so ".t." and ".and."
            // are accepted. With no closing dot the word is empty and lexing fails.
            size_t end = s.find('.', i + 1);
            std::string word =
                end == std::string_view::npos ? "" : upperAscii(s.substr(i + 1, end - i - 1));
            Tok k;
            if (word == "T" || word == "Y")
                k = Tok::True;
            else if (word == "F" || word == "N")
                k = Tok::False;
            else if (word == "AND")
                k = Tok::And;
            else if (word == "OR")
                k = Tok::Or;
            else if (word == "NOT")
                k = Tok::Not;
            else
                fail("unexpected '.'", start);
            // The token text keeps the dotted, upper-case form, such as ".AND.".
            add(k, start, "." + word + ".");
            i = end + 1;
        } else {
            // next looks one character ahead to pick out two-character operators.
            auto next = [&](char n) { return i + 1 < s.size() && s[i + 1] == n; };
            Tok k;
            size_t len = 1;
            switch (c) {
                case '(':
                    k = Tok::LParen;
                    break;
                case ')':
                    k = Tok::RParen;
                    break;
                case ',':
                    k = Tok::Comma;
                    break;
                case '+':
                    k = Tok::Plus;
                    break;
                case '-':
                    if (next('>'))
                        k = Tok::Alias, len = 2;
                    else
                        k = Tok::Minus;
                    break;
                case '*':
                    // "**" is kept as a single token so that it is not read as two
                    // multiplications.
                    if (next('*'))
                        k = Tok::Unsupported, len = 2;
                    else
                        k = Tok::Star;
                    break;
                case '/':
                    k = Tok::Slash;
                    break;
                case '=':
                    if (next('='))
                        k = Tok::ExactEq, len = 2;
                    else
                        k = Tok::Eq;
                    break;
                case '!':
                    // A bare "!" is the same kind as .NOT.
                    if (next('='))
                        k = Tok::NotEq, len = 2;
                    else
                        k = Tok::Not;
                    break;
                case '#':
                    k = Tok::NotEq;
                    break;
                case '<':
                    if (next('='))
                        k = Tok::LessEq, len = 2;
                    else if (next('>'))
                        k = Tok::NotEq, len = 2;
                    else
                        k = Tok::Less;
                    break;
                case '>':
                    if (next('='))
                        k = Tok::GreaterEq, len = 2;
                    else
                        k = Tok::Greater;
                    break;
                case '$':
                    k = Tok::Dollar;
                    break;
                // These characters still become tokens that carry their text, so a later stage can
                // name the operator it does not support.
                case '^':
                case '%':
                case ':':
                case '@':
                case '&':
                case '{':
                case '}':
                    k = Tok::Unsupported;
                    break;
                default:
                    fail("unexpected character '" + std::string(1, c) + "'", start);
            }
            // The token text holds the one or two source characters.
            add(k, start, std::string(s.substr(i, len)));
            i += len;
        }
    }
    add(Tok::End, s.size());
    return out;
}

}  // namespace zv::engine::expr
