#pragma once
// Operators of the expression language: type-checked at compile time, folded when constant.
//
//   text + text     concatenation          text - text   concatenation, the left operand's
//   num + - * / num arithmetic                           trailing blanks moved to the end
//   date + num, num + date, date - num -> date          date - date -> number of days
//   = == != < <= > >=  on two operands of one type (text: see compareText; == is exact)
//   text $ text     contained in           .AND. .OR. .NOT. on logicals; unary + - on numbers
#include "import/engine/expr_lexer.h"
#include "import/engine/expr_node.h"

namespace zv::engine::expr {

// CompileError naming the operator and the operand types when they do not combine.
NodePtr makeBinary(Tok op, NodePtr left, NodePtr right);
NodePtr makeUnary(Tok op, NodePtr operand);

}  // namespace zv::engine::expr
