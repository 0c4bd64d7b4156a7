#pragma once
// A compiled xBase key or FOR expression of an index tag.
//
// Compile once when the tag is opened, then evaluate on every record written or checked.
// Compilation resolves every field and function and fixes the result type, so evaluation does
// no parsing and no name resolution beyond handing the field name to the record context.
//
// What compiles: fields (NAME, FIELD->NAME, _FIELD->NAME, alias->NAME for this table),
// literals ("..", '..', [..], numbers, .T. .F.), + - * / on numbers, + and - on text and on
// dates, comparisons (= == != <> # < <= > >= $) with the xBase text rules (exact mode off),
// .AND. .OR. .NOT. !, parentheses, and the functions STR STRZERO PADL PADR PADC LEFT RIGHT
// SUBSTR UPPER LOWER LTRIM RTRIM TRIM ALLTRIM DTOS YEAR MONTH DAY VAL IIF IF EMPTY DELETED
// RECNO DESCEND LEN AT ASC CHR SPACE REPLICATE INT ABS (case-insensitive, abbreviable to four
// letters when unambiguous). Anything else fails to compile, and so does STR() or PADx() of a
// number without a width unless it is a plain numeric field or a whole number computed from
// such fields, integers, RECNO(), LEN(), AT(), ASC() or date differences (run-times disagree
// on the default width of YEAR(), VAL(), quotients and decimals): a key we cannot reproduce
// exactly must never be written.
//
// Results are values as the program sees them: text in ANSI (the table engine converts to the
// table's code page and pads or cuts to the key length), numbers as float with the decimals the
// run-time would carry, dates, logicals. DESCEND() of a number gives the negated number, of a
// date the number 5231808 - Julian day (type 'N'), of a logical its negation; those are then
// encoded like any other numeric or logical key. DESCEND() of text complements each byte of
// the ANSI text; converting those bytes to an OEM code page does not give the complement of
// the OEM bytes, so descendsText() tells the table engine that the key is not plain text.
//
// Thread-safety: a compiled expression is immutable; evaluate() may run on several threads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/engine/field_info.h"
#include "import/engine/record_context.h"
#include "runtime/value.h"

namespace zv::engine {

namespace expr {
class Node;
}

class Expression {
  public:
    // nullptr with *error set (naming the unknown function, field, alias or construct, or the
    // type mismatch) when the text uses anything we cannot evaluate exactly. `fields` are the
    // table's fields; `alias` is the table's alias, so that "ALIAS->NAME" resolves (FIELD-> and
    // _FIELD-> always do). `error` may be null.
    static std::unique_ptr<Expression> compile(std::string_view text,
                                               const std::vector<FieldInfo>& fields,
                                               std::string* error, std::string_view alias = {});
    ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // The value on `rec`, of resultType(). Raises rt::RuntimeError when the context lacks a
    // field, gives a value of another type than the field's or a C field not at its full
    // width, and on the run-time's own errors (zero divisor, text over 65535 characters).
    rt::Value evaluate(const RecordContext& rec) const;

    // 'C', 'N', 'D' or 'L', fixed at compile time.
    char resultType() const { return type_; }
    // C: the length of the result on a blank record, which is what the tag's key length is made
    // from; N 8, D 8, L 1 (their CDX key lengths).
    int resultLength() const { return length_; }
    // C: true when every record gives a text of resultLength(); false when it may vary (TRIM,
    // LEFT with a computed count, ...), so the caller pads or cuts to the key length.
    bool lengthFixed() const { return fixed_; }
    // C: part of the result is DESCEND()ed text, whose bytes are complements, not characters.
    bool descendsText() const { return descends_; }
    // Upper-case names of the fields the result depends on, each once.
    const std::vector<std::string>& fieldsUsed() const { return fieldsUsed_; }
    // The expression as given to compile().
    const std::string& text() const { return text_; }

  private:
    Expression();

    std::unique_ptr<const expr::Node> root_;
    std::string text_;
    std::vector<std::string> fieldsUsed_;
    char type_ = 'C';
    int length_ = 0;
    bool fixed_ = true;
    bool descends_ = false;
};

}  // namespace zv::engine
