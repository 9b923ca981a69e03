// By length, then by character: no hashing, and most names are settled by
// their first character.
#include "smt2/operators.h"

Operator operatorOf(std::string_view h) {
  switch (h.size()) {
    case 1:
      switch (h[0]) {
        case '!':
          return Operator::Named;
        case '=':
          return Operator::Equal;
        case '+':
          return Operator::Plus;
        case '-':
          return Operator::Minus;
        case '*':
          return Operator::Times;
        case '/':
          return Operator::Divide;
        case '<':
          return Operator::Less;
        case '>':
          return Operator::Greater;
        default:
          return Operator::None;
      }
    case 2:
      if (h == "<=") return Operator::LessEq;
      if (h == ">=") return Operator::GreaterEq;
      if (h == "=>") return Operator::Implies;
      if (h == "or") return Operator::Or;
      return Operator::None;
    case 3:
      if (h == "and") return Operator::And;
      if (h == "not") return Operator::Not;
      if (h == "ite") return Operator::Ite;
      if (h == "let") return Operator::Let;
      if (h == "xor") return Operator::Xor;
      return Operator::None;
    case 6:
      return h == "forall" || h == "exists" ? Operator::Quantifier : Operator::None;
    case 8:
      return h == "distinct" ? Operator::Distinct : Operator::None;
    default:
      return Operator::None;
  }
}

Operator headOperator(const SExprPool& pool, SRef r) {
  if (!pool.isList(r) || pool.size(r) == 0 || !pool.isSymbol(pool.child(r, 0))) return Operator::None;
  return operatorOf(pool.text(pool.child(r, 0)));
}
