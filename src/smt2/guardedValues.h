// Values chosen by Boolean cases, turned into linear rows. Relaxations of
// mixed-integer programs state an integer combination of 0/1 variables by
// cases: for every sign pattern of the Boolean variables v_1..v_k, a
// permanent fact
//     (=> (and l_1 ... l_k) (= t c))      (l_i is v_i or (not v_i))
// gives the value c of the linear term t. The search sees these only as
// clauses, and the simplex learns nothing about t until a whole pattern is
// decided. When the facts cover all 2^k patterns and c is affine in them,
// c = c_0 + sum_i c_i [v_i], the facts imply
//     t = c_0 + sum_i c_i r_i,   with r_i a Real that is 1 when v_i holds and 0 otherwise,
// because exactly one pattern holds in any assignment. The interpreter adds
// that row and the bit variables r_i (0 <= r_i <= 1, v_i => r_i >= 1,
// (not v_i) => r_i <= 0): every model of the facts extends to the new
// variables, and every model with them is one of the facts, so the answer
// does not change, while the simplex now bounds t from the bounds of the
// decided r_i and the rows around t.
//
// Only permanent facts may be collected (unnamed assertions at level 0:
// termCompiler.cpp); a family whose patterns disagree (one pattern given two
// values) or whose values are not affine is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "numbers/fastRationals.h"
#include "sat/SolverTypes.h"
#include "smt2/linearTerm.h"

class GuardedValues {
public:
  // guard => d = 0: a permanent fact, the guard a conjunction of literals.
  struct Fact {
    std::vector<Lit> guard;
    LinearTerm d;
  };
  // form = constant + sum of coefficient * r(var), implied by a complete family.
  struct Row {
    LinearTerm form;  // without a constant
    FastRational constant;
    std::vector<std::pair<Var, FastRational>> coefficients;
  };

  // The most variables a family may have: 2^kMaxVars facts complete it.
  static constexpr std::size_t kMaxVars = 12;

  // Adds the facts; returns the rows of the families they complete.
  std::vector<Row> add(const std::vector<Fact>& facts);
  void clear() { families.clear(); }

private:
  struct Family {
    std::vector<Var> vars;                                   // increasing
    LinearTerm form;                                         // leading coefficient 1, no constant
    std::unordered_map<std::uint32_t, FastRational> values;  // sign pattern (bit i: vars[i] true) -> value
    bool finished = false;                                   // complete (its row made) or broken
  };
  std::unordered_map<std::string, Family> families;  // by variables and form
};
