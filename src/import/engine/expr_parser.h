#pragma once
// Recursive-descent parser: expression text -> typed node tree.
//
// Grammar, lowest precedence first (xBase rules):
//   or      := and { .OR. and }
//   and     := not { .AND. not }
//   not     := ( .NOT. | ! ) not | rel
//   rel     := add { ( = | == | != | <> | # | < | <= | > | >= | $ ) add }
//   add     := mul { ( + | - ) mul }
//   mul     := unary { ( * | / ) unary }
//   unary   := ( + | - ) unary | primary
//   primary := number | string | .T. | .F. | ( or ) | name ( [or {, or}] ) | field
//   field   := [ alias -> ] name        alias: FIELD, _FIELD or the table's own alias
#include <string>
#include <string_view>
#include <vector>

#include "import/engine/expr_node.h"

namespace zv::engine::expr {

struct ParseResult {
    NodePtr root;
    std::vector<std::string> fieldsUsed;  // upper case, each once, in order of appearance
};

// CompileError on a syntax error, an unknown field, function or alias, or a type mismatch.
// `alias` is the table's alias (any case); empty accepts only FIELD-> and _FIELD->.
ParseResult parse(std::string_view text, const std::vector<FieldInfo>& fields,
                  std::string_view alias);

}  // namespace zv::engine::expr
