// The built-in operators of QF_LRA terms, told apart by their names: the term
// compiler and the model evaluator both dispatch on them, once per list.
#pragma once

#include <string_view>

#include "smt2reader/sexpr.h"

enum class Operator {
  Not,
  And,
  Or,
  Xor,
  Implies,
  Equal,
  Distinct,
  Ite,
  Plus,
  Minus,
  Times,
  Divide,
  LessEq,
  Less,
  GreaterEq,
  Greater,
  Let,
  Named,       // !
  Quantifier,  // forall, exists
  None         // no built-in operator
};

Operator operatorOf(std::string_view name);
// The operator at the head of r: None unless r is a list headed by the
// name of a built-in operator.
Operator headOperator(const SExprPool& pool, SRef r);
