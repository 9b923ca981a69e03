// The engine tests' way to make an atom: sum(coeff * var) op rhs over the
// engine's numeric variables, through its formula compiler.
#pragma once

#include <utility>
#include <vector>

#include "engine/engine.h"

inline Lit linearAtom(Engine& engine, const std::vector<std::pair<unsigned, int>>& terms, comparator op,
                      const FastRational& rhs) {
  FormulaCompiler& c = engine.compiler();
  LinearForm<FastRational> f(c.numVarNames());
  for (const auto& t : terms) f.addMonomial(t.first, FastRational(t.second));
  return c.getPropLit(Proposition(LinearConstraint(f, op, rhs)));
}
