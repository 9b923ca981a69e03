// The backtrackable simplex: bounds asserted and checked incrementally, then
// undone by backjumps, must always leave the theory in a state that answers
// like a fresh theory given the same bounds and keeps the theory's invariants
// (its own check aborts otherwise); models satisfy every active bound,
// conflicts name only active bounds (and pass the theory's own certificate
// check, which aborts otherwise). An interrupted check resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "theory/simplexTheory.h"

namespace {

struct AtomSpec {
  std::vector<int> coeffs;  // over the numeric variables; normalised like the compiler does
  bool upper;
  FastRational rhs;
};

LinearForm<FastInteger> formOf(const std::vector<int>& coeffs, const std::vector<std::string>& names) {
  LinearForm<FastInteger> f(names);
  for (unsigned i = 0; i < coeffs.size(); ++i)
    if (coeffs[i] != 0) f.addMonomial(i, FastInteger(coeffs[i]));
  return f;
}

// A random problem: a few forms over a few variables (leading coefficient
// positive, as normalised atoms have), several bounds on each.
std::vector<AtomSpec> randomAtoms(std::mt19937& rng, unsigned vars) {
  std::vector<std::vector<int>> forms;
  for (unsigned i = 0; i < vars; ++i) {
    std::vector<int> unit(vars, 0);
    unit[i] = 1;
    forms.push_back(unit);
  }
  for (unsigned k = 0; k < 2 + rng() % 4; ++k) {
    std::vector<int> f(vars, 0);
    bool lead = true;
    for (unsigned i = 0; i < vars; ++i) {
      if (rng() % 3 == 0) continue;
      int c = static_cast<int>(rng() % 7) - 3;
      if (lead && c < 0) c = -c;
      if (c != 0) lead = false;
      f[i] = c;
    }
    if (!lead) forms.push_back(f);
  }
  std::vector<AtomSpec> atoms;
  for (const auto& f : forms)
    for (unsigned k = 0; k < 1 + rng() % 4; ++k)
      atoms.push_back(AtomSpec{f, rng() % 2 == 0, FastRational(static_cast<int>(rng() % 17) - 8, 1 + rng() % 2)});
  return atoms;
}

void registerAll(SimplexTheory& t, const std::vector<AtomSpec>& atoms, const std::vector<std::string>& names) {
  for (unsigned v = 0; v < atoms.size(); ++v)
    t.registerAtom(static_cast<Var>(v), formOf(atoms[v].coeffs, names), atoms[v].upper, atoms[v].rhs);
}

// x0, x1, ..., the names of n numeric variables.
std::vector<std::string> variableNames(unsigned n) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < n; ++i) names.push_back("x" + std::to_string(i));
  return names;
}

// Does true literal p hold at the theory's values?
bool holds(const SimplexTheory& t, const AtomSpec& a, Lit p) {
  coordinateQ value;
  for (unsigned i = 0; i < a.coeffs.size(); ++i)
    if (a.coeffs[i] != 0) value += FastRational(a.coeffs[i]) * t.numericValue(i);
  const coordinateQ d(a.rhs);
  const bool atom = a.upper ? value <= d : d <= value;
  if (!sign(p)) return atom;
  return a.upper ? d < value : value < d;  // strict negations
}

// Asserts lits in order into a fresh theory; the answer of its check.
bool freshAnswer(const std::vector<AtomSpec>& atoms, const std::vector<std::string>& names,
                 const std::vector<Lit>& lits) {
  SimplexTheory t;
  registerAll(t, atoms, names);
  vec<Lit> conflict, implied;
  for (unsigned i = 0; i < lits.size(); ++i)
    if (!t.assertLiteral(lits[i], static_cast<int>(i), conflict, implied)) return false;
  return t.check(conflict) == CheckResult::Feasible;
}

TEST(SimplexTheory, BackjumpsAnswerLikeAFreshTheory) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    const unsigned vars = 2 + rng() % 3;
    const std::vector<std::string> names = variableNames(vars);
    const std::vector<AtomSpec> atoms = randomAtoms(rng, vars);
    SimplexTheory theory;
    // The default rule (bursts of Bland's rule on a stall), the usual rule
    // only, and an early switch to Bland's rule for good.
    const unsigned rule = rng() % 3;
    if (rule > 0) theory.setBlandThreshold(rule == 1 ? 1000 : 2);
    registerAll(theory, atoms, names);

    vec<Lit> trail;  // active literals, trail position = index
    theory.attachTrail(&trail);
    std::vector<char> used(atoms.size(), 0);
    // Back to the first keep literals of the trail.
    auto backtrack = [&](int keep) {
      theory.backtrack(keep);
      for (int i = keep; i < trail.size(); ++i) used[var(trail[i])] = 0;
      trail.shrink(trail.size() - keep);
      theory.checkInvariants();
    };
    for (unsigned step = 0; step < 40; ++step) {
      if (trail.size() > 0 && rng() % 4 == 0) {
        backtrack(static_cast<int>(rng() % trail.size()));
      } else {
        const Var v = static_cast<Var>(rng() % atoms.size());
        if (used[v]) continue;
        const Lit p(v, rng() % 2 == 0);
        vec<Lit> conflict, implied;
        if (!theory.assertLiteral(p, trail.size(), conflict, implied)) {
          // A bound conflict names p and one active literal.
          ASSERT_EQ(conflict.size(), 2);
          ASSERT_EQ(conflict[0], ~p);
          continue;
        }
        trail.push(p);
        used[v] = 1;
        theory.checkInvariants();
        // Implied literals are consequences: asserting them changes nothing.
        for (int i = 0; i < implied.size(); ++i) ASSERT_NE(var(implied[i]), v);
      }
      vec<Lit> conflict;
      const CheckResult result = theory.check(conflict);
      theory.checkInvariants();
      ASSERT_NE(result, CheckResult::Interrupted);
      const bool sat = result == CheckResult::Feasible;
      ASSERT_EQ(sat, freshAnswer(atoms, names, std::vector<Lit>(trail.begin(), trail.end())))
          << "seed " << seed << " step " << step;
      if (sat) {
        for (Lit p : trail) ASSERT_TRUE(holds(theory, atoms[var(p)], p)) << "seed " << seed;
      } else {
        ASSERT_GT(conflict.size(), 0);
        for (int i = 0; i < conflict.size(); ++i) {
          bool active = false;
          for (Lit p : trail) active = active || p == ~conflict[i];
          ASSERT_TRUE(active) << "seed " << seed << ": conflict names an inactive bound";
        }
        // The search would backjump below the last literal of the conflict.
        int last = 0;
        for (int i = 0; i < conflict.size(); ++i)
          for (int k = 0; k < trail.size(); ++k)
            if (trail[k] == ~conflict[i]) last = std::max(last, k);
        backtrack(last);
      }
    }
  }
}

namespace {

// Registers atom i as bounds[i] on the single variable x: (true, c) is
// x <= c, (false, c) is x >= c.
void registerBoundsOnX(SimplexTheory& t, const std::vector<std::pair<bool, int>>& bounds) {
  const std::vector<std::string> names{"x"};
  for (std::size_t i = 0; i < bounds.size(); ++i)
    t.registerAtom(static_cast<Var>(i), formOf({1}, names), bounds[i].first, FastRational(bounds[i].second));
}

}  // namespace

TEST(SimplexTheory, UnatePropagationFollowsTheBound) {
  SimplexTheory t;
  // 0: x <= 1, 1: x <= 3, 2: x >= 2, 3: x >= 0, 4: x <= 0, 5: x >= 1
  registerBoundsOnX(t, {{true, 1}, {true, 3}, {false, 2}, {false, 0}, {true, 0}, {false, 1}});
  vec<Lit> conflict, implied;
  ASSERT_TRUE(t.assertLiteral(Lit(0), 0, conflict, implied));  // x <= 1
  std::vector<Lit> got(implied.begin(), implied.end());
  // x <= 3 and not x >= 2, in the order the atoms were made (x >= 1 is open:
  // x <= 1 allows x = 1)
  EXPECT_EQ(got, (std::vector<Lit>{Lit(1), ~Lit(2)}));
  implied.clear();
  ASSERT_TRUE(t.assertLiteral(~Lit(3), 1, conflict, implied));  // x < 0
  got.assign(implied.begin(), implied.end());
  // What x <= 1 left open, x <= 0 and not x >= 1, and at most again what it
  // decided already (a variable with many atoms gets only the new ones).
  const std::vector<Lit> decided{Lit(0), Lit(1), ~Lit(2), Lit(4), ~Lit(5)};
  for (Lit q : {Lit(4), ~Lit(5)}) EXPECT_NE(std::find(got.begin(), got.end(), q), got.end());
  for (Lit q : got) EXPECT_NE(std::find(decided.begin(), decided.end(), q), decided.end());
  t.checkInvariants();
  // A weaker bound than the present one implies nothing and changes nothing.
  implied.clear();
  ASSERT_TRUE(t.assertLiteral(Lit(1), 2, conflict, implied));
  EXPECT_EQ(implied.size(), 0);
  // x >= 2 against x < 0: a bound conflict naming both.
  EXPECT_FALSE(t.assertLiteral(Lit(2), 3, conflict, implied));
  std::vector<Lit> c(conflict.begin(), conflict.end());
  EXPECT_EQ(c, (std::vector<Lit>{~Lit(2), Lit(3)}));
}

// Random atoms on x (few constants, so that bounds and atoms meet at the same
// numbers, strict and not; up to 41 atoms, more than unate propagation reads
// one by one) and random sequences of asserted literals with
// backtracks: after every step, each literal that the bounds on the trail
// decide was asserted or implied by a step still on the trail, and each
// implied literal is decided by the bounds.
TEST(SimplexTheory, UnatePropagationImpliesWhatTheBoundsDecide) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    SimplexTheory t;
    const int n = 2 + int(rng() % (round % 2 == 0 ? 10 : 40));  // past 16 atoms, only the new range is read
    std::vector<std::pair<bool, int>> spec;
    for (int i = 0; i < n; ++i) spec.emplace_back(rng() % 2 == 0, int(rng() % 5) - 2);
    registerBoundsOnX(t, spec);
    auto stated = [&](Lit q) { return atomBound(spec[var(q)].first, FastRational(spec[var(q)].second), !sign(q)); };
    std::vector<Lit> trail;
    std::vector<std::vector<Lit>> pushed;  // by trail position
    for (int step = 0; step < 14; ++step) {
      if (!trail.empty() && rng() % 4 == 0) {
        const std::size_t keep = rng() % trail.size();
        t.backtrack(int(keep));
        trail.resize(keep);
        pushed.resize(keep);
        continue;
      }
      const Var v = Var(rng() % n);
      const Lit p = rng() % 2 == 0 ? Lit(v) : ~Lit(v);
      if (std::count_if(trail.begin(), trail.end(), [&](Lit q) { return var(q) == v; })) continue;
      vec<Lit> conflict, implied;
      if (!t.assertLiteral(p, int(trail.size()), conflict, implied)) continue;
      trail.push_back(p);
      pushed.emplace_back(implied.begin(), implied.end());
      // The bounds of the trail: the tightest on each side.
      const coordinateQ* lower = nullptr;
      const coordinateQ* upper = nullptr;
      std::vector<AtomBound> bounds;
      for (Lit q : trail) bounds.push_back(stated(q));
      for (const AtomBound& b : bounds) {
        if (b.lower && (!lower || *lower < b.value)) lower = &b.value;
        if (!b.lower && (!upper || b.value < *upper)) upper = &b.value;
      }
      auto decided = [&](Lit q) {
        const AtomBound b = stated(q);
        return b.lower ? lower && b.value <= *lower : upper && *upper <= b.value;
      };
      std::vector<Lit> known(trail);
      for (const auto& ps : pushed) known.insert(known.end(), ps.begin(), ps.end());
      for (Lit q : pushed.back()) EXPECT_TRUE(decided(q)) << "round " << round << ": " << toInt(q) << " implied";
      for (Var w = 0; w < n; ++w) {
        for (Lit q : {Lit(w), ~Lit(w)}) {
          if (!decided(q)) continue;
          EXPECT_NE(std::find(known.begin(), known.end(), q), known.end())
              << "round " << round << " step " << step << ": " << toInt(q) << " decided, not implied";
        }
      }
      t.checkInvariants();
    }
  }
}

// A retired atom (its assertions popped) is left out of unate propagation
// until it is revived; the others keep being implied, and asserting the
// retired atom itself still works (a learnt clause may imply it).
TEST(SimplexTheory, UnatePropagationPassesOverRetiredAtoms) {
  SimplexTheory t;
  // 0: x <= 1, 1: x <= 3, 2: x >= 2, 3: x <= 5
  registerBoundsOnX(t, {{true, 1}, {true, 3}, {false, 2}, {true, 5}});
  auto impliedBy = [&](Lit p) {
    vec<Lit> conflict, implied;
    EXPECT_TRUE(t.assertLiteral(p, 0, conflict, implied));
    std::vector<Lit> got(implied.begin(), implied.end());
    std::sort(got.begin(), got.end());
    t.backtrack(0);
    t.checkInvariants();
    return got;
  };
  t.retireAtom(1);
  t.retireAtom(2);
  t.checkInvariants();
  EXPECT_EQ(impliedBy(Lit(0)), (std::vector<Lit>{Lit(3)}));
  EXPECT_EQ(impliedBy(Lit(1)), (std::vector<Lit>{Lit(3)}));  // the retired atom asserted
  t.reviveAtom(2);
  t.checkInvariants();
  EXPECT_EQ(impliedBy(Lit(0)), (std::vector<Lit>{~Lit(2), Lit(3)}));
  t.reviveAtom(1);
  t.retireAtom(3);
  EXPECT_EQ(impliedBy(Lit(0)), (std::vector<Lit>{Lit(1), ~Lit(2)}));
}

TEST(SimplexTheory, StrictBoundsMeetOnlyThroughTheInfinitesimal) {
  // x + y < 2 with x >= 1, y >= 1 is infeasible; x + y <= 2 is not.
  std::vector<std::string> names{"x", "y"};
  std::vector<int> x{1, 0}, y{0, 1}, s{1, 1};
  SimplexTheory t;
  t.registerAtom(0, formOf(x, names), false, FastRational(1));
  t.registerAtom(1, formOf(y, names), false, FastRational(1));
  t.registerAtom(2, formOf(s, names), false, FastRational(2));  // x + y >= 2
  t.registerAtom(3, formOf(s, names), true, FastRational(2));   // x + y <= 2
  vec<Lit> conflict, implied;
  ASSERT_TRUE(t.assertLiteral(Lit(0), 0, conflict, implied));
  ASSERT_TRUE(t.assertLiteral(Lit(1), 1, conflict, implied));
  ASSERT_TRUE(t.assertLiteral(Lit(3), 2, conflict, implied));
  EXPECT_EQ(t.check(conflict), CheckResult::Feasible);
  t.backtrack(2);
  ASSERT_TRUE(t.assertLiteral(~Lit(2), 2, conflict, implied));  // x + y < 2
  EXPECT_EQ(t.check(conflict), CheckResult::Conflict);
  std::vector<Lit> c(conflict.begin(), conflict.end());
  std::sort(c.begin(), c.end());
  EXPECT_EQ(c, (std::vector<Lit>{~Lit(0), ~Lit(1), Lit(2)}));
}

TEST(SimplexTheory, InterruptedCheckResumesWithTheRightAnswer) {
  // The chain x0 >= 0, x(i) + 1 <= x(i+1) for i < n needs a pivot for about
  // every link, more than one check does before the poll ends it; then the
  // top bound xn <= top decides the answer.
  const unsigned n = 20;
  const std::vector<std::string> names = variableNames(n + 1);
  const struct {
    int top;
    CheckResult expected;
  } cases[] = {{static_cast<int>(n) - 1, CheckResult::Conflict}, {static_cast<int>(n), CheckResult::Feasible}};
  for (const auto& c : cases) {
    SimplexTheory t;
    std::vector<AtomSpec> atoms;
    for (unsigned i = 0; i < n; ++i) {
      std::vector<int> link(n + 1, 0);
      link[i] = 1;
      link[i + 1] = -1;
      atoms.push_back(AtomSpec{link, true, FastRational(-1)});
    }
    std::vector<int> first(n + 1, 0), last(n + 1, 0);
    first[0] = 1;
    last[n] = 1;
    atoms.push_back(AtomSpec{first, false, FastRational(0)});
    atoms.push_back(AtomSpec{last, true, FastRational(c.top)});
    registerAll(t, atoms, names);
    vec<Lit> trail, conflict, implied;
    t.attachTrail(&trail);
    for (Var v = 0; v <= static_cast<Var>(n); ++v) {
      ASSERT_TRUE(t.assertLiteral(Lit(v), trail.size(), conflict, implied));
      trail.push(Lit(v));
    }
    unsigned polls = 0;
    t.setInterrupt(
        [](void* count) {
          ++*static_cast<unsigned*>(count);
          return true;
        },
        &polls);
    ASSERT_EQ(t.check(conflict), CheckResult::Interrupted) << "top " << c.top;
    EXPECT_EQ(polls, 1u);
    t.checkInvariants();

    t.setInterrupt(nullptr, nullptr);
    const Lit top(static_cast<Var>(n + 1));
    ASSERT_TRUE(t.assertLiteral(top, trail.size(), conflict, implied));
    trail.push(top);
    ASSERT_EQ(t.check(conflict), c.expected) << "top " << c.top;
    t.checkInvariants();
    if (c.expected == CheckResult::Feasible) {
      for (Lit p : trail) EXPECT_TRUE(holds(t, atoms[var(p)], p)) << "top " << c.top;
    } else {
      // Every link, both end bounds: the whole chain is needed.
      EXPECT_EQ(conflict.size(), trail.size());
    }
  }
}

// A feasible conjunction of many difference bounds needs far more pivots
// than a fixed limit of a thousand, none of them a cycle: the check must not
// fall back to Bland's rule (whose entering choices ignore sparsity and fill
// the rows in), and its model must satisfy every bound.
TEST(SimplexTheory, ALargeFeasibleConjunctionIsSolvedWithoutBlandsRule) {
  const unsigned vars = 300, bounds = 3000;
  std::mt19937 rng(11);
  std::vector<int> hidden(vars);
  for (int& h : hidden) h = static_cast<int>(rng() % 1000);
  const std::vector<std::string> names = variableNames(vars);
  std::vector<AtomSpec> atoms;
  for (unsigned k = 0; k < bounds; ++k) {
    unsigned i = rng() % vars, j = rng() % vars;
    if (i == j) j = (j + 1) % vars;
    if (i > j) std::swap(i, j);
    std::vector<int> f(vars, 0);
    f[i] = 1;
    f[j] = -1;
    // x_i - x_j <= c with c at or just above its value at the hidden point.
    atoms.push_back(AtomSpec{f, true, FastRational(hidden[i] - hidden[j] + static_cast<int>(rng() % 3))});
  }
  SimplexTheory t;
  registerAll(t, atoms, names);
  vec<Lit> conflict, implied;
  for (unsigned v = 0; v < atoms.size(); ++v)
    ASSERT_TRUE(t.assertLiteral(Lit(v), static_cast<int>(v), conflict, implied));
  ASSERT_EQ(t.check(conflict), CheckResult::Feasible);
  EXPECT_GT(t.statistics().pivots, 1000u);
  EXPECT_EQ(t.statistics().blandSwitches, 0u);
  for (unsigned v = 0; v < atoms.size(); ++v) EXPECT_TRUE(holds(t, atoms[v], Lit(v))) << "bound " << v;
}

// Propagation from rows. The tests take every unassigned atom as wanted.
struct Assigned {
  std::vector<char> vars;
  static bool wants(void* self, Lit q) {
    const auto& a = static_cast<Assigned*>(self)->vars;
    return var(q) >= static_cast<Var>(a.size()) || !a[var(q)];
  }
};

std::vector<Lit> sorted(const vec<Lit>& v, int from = 0) {
  std::vector<Lit> out(v.begin() + from, v.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Small rows whose implications are known: what each asserted set implies
// (exactly those literals; no others), and the bounds that explain it.
TEST(RowPropagation, ImpliesTheAtomsADerivedBoundDecidesWithTheBoundsUsed) {
  const std::vector<std::string> names{"x", "y"};
  const std::vector<int> X{1, 0}, Y{0, 1}, S{1, 1}, D{1, -1};
  const FastRational r1(1), r2(2), r3(3), r4(4);
  const struct Case {
    const char* what;
    std::vector<AtomSpec> atoms;
    std::vector<Lit> asserted;
    std::vector<Lit> implied;  // sorted
    std::vector<Lit> reasons;  // of every implied literal; the conflict when implied is empty
    bool conflict;
  } cases[] = {
      {"terms bound the basic variable: x >= 1, y >= 2 give x + y >= 3",
       {{X, false, r1}, {Y, false, r2}, {S, false, r3}, {S, false, r4}, {S, true, r2}},
       {Lit(0), Lit(1)},
       {Lit(2), ~Lit(4)},
       {Lit(0), Lit(1)},
       false},
      {"the basic variable and a term bound the other term: x + y <= 4, x >= 1 give y <= 3",
       {{S, true, r4}, {X, false, r1}, {Y, true, r3}, {Y, true, r2}, {Y, false, r4}},
       {Lit(0), Lit(1)},
       {Lit(2), ~Lit(4)},
       {Lit(0), Lit(1)},
       false},
      {"non-strict reasons: x + y >= 3 follows, x + y > 3 does not",
       {{X, false, r1}, {Y, false, r2}, {S, true, r3}, {S, false, r3}},
       {Lit(0), Lit(1)},
       {Lit(3)},
       {Lit(0), Lit(1)},
       false},
      {"a strict reason: x > 1, y >= 2 give x + y > 3",
       {{X, true, r1}, {Y, false, r2}, {S, true, r3}, {S, false, r3}},
       {~Lit(0), Lit(1)},
       {~Lit(2), Lit(3)},
       {~Lit(0), Lit(1)},
       false},
      {"a strict bound on the basic variable: x + y < 4, x >= 1 give y < 3",
       {{S, false, r4}, {X, false, r1}, {Y, true, r3}, {Y, false, r3}},
       {~Lit(0), Lit(1)},
       {Lit(2), ~Lit(3)},
       {~Lit(0), Lit(1)},
       false},
      {"a negative coefficient takes y's lower bound: x <= 5, y >= 2 give x - y <= 3 (not <= -5)",
       {{X, true, FastRational(5)},
        {Y, false, r2},
        {Y, true, FastRational(10)},
        {D, true, r3},
        {D, true, r2},
        {D, true, FastRational(-5)}},
       {Lit(0), Lit(1), Lit(2)},
       {Lit(3)},
       {Lit(0), Lit(1)},
       false},
      {"a negative coefficient towards a term: x - y >= 1, y >= 2 give x >= 3",
       {{D, false, r1}, {Y, false, r2}, {X, false, r3}, {X, false, r4}},
       {Lit(0), Lit(1)},
       {Lit(2)},
       {Lit(0), Lit(1)},
       false},
      {"a negative coefficient on the implied term: x - y <= 1, x >= 4 give y >= 3",
       {{D, true, r1}, {X, false, r4}, {Y, false, r3}, {Y, false, r4}},
       {Lit(0), Lit(1)},
       {Lit(2)},
       {Lit(0), Lit(1)},
       false},
      {"a derived bound that crosses a present one is a conflict",
       {{X, false, r1}, {Y, false, r2}, {S, true, r2}},
       {Lit(2), Lit(0), Lit(1)},
       {},
       {Lit(0), Lit(1), Lit(2)},
       true},
      {"x + y <= 3 meets x >= 1, y >= 2 only at a point: no conflict, nothing to imply",
       {{X, false, r1}, {Y, false, r2}, {S, true, r3}},
       {Lit(2), Lit(0), Lit(1)},
       {},
       {},
       false},
      {"... but x + y < 3 crosses it",
       {{X, false, r1}, {Y, false, r2}, {S, false, r3}},
       {~Lit(2), Lit(0), Lit(1)},
       {},
       {Lit(0), Lit(1), ~Lit(2)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimplexTheory t;
    t.setRowPropagation(100, 1000);
    registerAll(t, c.atoms, names);
    vec<Lit> trail, conflict, implied;
    t.attachTrail(&trail);
    Assigned assigned{std::vector<char>(c.atoms.size(), 0)};
    for (Lit p : c.asserted) {
      ASSERT_TRUE(t.assertLiteral(p, trail.size(), conflict, implied));
      trail.push(p);
      assigned.vars[var(p)] = 1;
    }
    implied.clear();
    const bool consistent = t.propagateRows(trail.size(), Assigned::wants, &assigned, implied, conflict);
    ASSERT_EQ(consistent, !c.conflict);
    std::vector<Lit> negatedReasons;
    for (Lit p : c.reasons) negatedReasons.push_back(~p);
    std::sort(negatedReasons.begin(), negatedReasons.end());
    if (c.conflict) {
      EXPECT_EQ(sorted(conflict), negatedReasons);
      continue;
    }
    EXPECT_EQ(sorted(implied), c.implied);
    for (int i = 0; i < implied.size(); ++i) trail.push(implied[i]);
    for (Lit q : c.implied) {
      vec<Lit> explanation;
      t.explainImplied(q, explanation);
      ASSERT_GT(explanation.size(), 0);
      EXPECT_EQ(explanation[0], q);
      EXPECT_EQ(sorted(explanation, 1), negatedReasons);
    }
  }
}

// An implication made from bounds that a backtrack takes back is gone with
// them; propagation after it sees only the bounds that remain.
TEST(RowPropagation, BacktrackingDropsImplicationsOfUndoneBounds) {
  const std::vector<std::string> names{"x", "y"};
  // 0: x >= 1, 1: y >= 2, 2: x + y >= 3, 3: x + y >= 1, 4: y >= 0
  const std::vector<AtomSpec> atoms{{{1, 0}, false, FastRational(1)},
                                    {{0, 1}, false, FastRational(2)},
                                    {{1, 1}, false, FastRational(3)},
                                    {{1, 1}, false, FastRational(1)},
                                    {{0, 1}, false, FastRational(0)}};
  SimplexTheory t;
  t.setRowPropagation(100, 1000);
  registerAll(t, atoms, names);
  vec<Lit> trail, conflict, implied;
  t.attachTrail(&trail);
  Assigned assigned{std::vector<char>(atoms.size(), 0)};
  auto assertLit = [&](Lit p) {
    ASSERT_TRUE(t.assertLiteral(p, trail.size(), conflict, implied));
    trail.push(p);
    assigned.vars[var(p)] = 1;
  };
  auto propagate = [&]() {
    implied.clear();
    EXPECT_TRUE(t.propagateRows(trail.size(), Assigned::wants, &assigned, implied, conflict));
    std::vector<Lit> got = sorted(implied);
    for (Lit q : got) {
      trail.push(q);
      assigned.vars[var(q)] = 1;
    }
    return got;
  };
  auto backtrack = [&](int keep) {
    t.backtrack(keep);
    for (int i = keep; i < trail.size(); ++i) assigned.vars[var(trail[i])] = 0;
    trail.shrink(trail.size() - keep);
  };
  assertLit(Lit(0));
  assertLit(Lit(1));
  EXPECT_EQ(propagate(), (std::vector<Lit>{Lit(2), Lit(3)}));
  // The check pivots: later passes read other rows than the one that implied.
  ASSERT_EQ(t.check(conflict), CheckResult::Feasible);

  backtrack(1);  // y >= 2 and what it implied are undone
  assertLit(Lit(4));
  EXPECT_EQ(propagate(), (std::vector<Lit>{Lit(3)}));  // x + y >= 1 only
  vec<Lit> explanation;
  t.explainImplied(Lit(3), explanation);
  EXPECT_EQ(sorted(explanation), (std::vector<Lit>{~Lit(0), Lit(3), ~Lit(4)}));
  t.checkInvariants();

  // A bound undone before any pass leaves nothing to propagate.
  backtrack(0);
  assertLit(Lit(1));
  backtrack(0);
  EXPECT_EQ(propagate(), std::vector<Lit>{});
}

// Random problems, propagated at every step of a search-like walk (asserts,
// checks that pivot, backtracks), implied literals pushed on the trail as
// the search would: every implication and every conflict must be a
// consequence of literals on the trail, and explanations asked for later
// must still name only literals before the one they explain.
TEST(RowPropagation, ImplicationsAndConflictsFollowFromTheTrail) {
  unsigned implications = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    const unsigned vars = 2 + rng() % 3;
    const std::vector<std::string> names = variableNames(vars);
    const std::vector<AtomSpec> atoms = randomAtoms(rng, vars);
    SimplexTheory theory;
    theory.setRowPropagation(2 + rng() % 5, 4 + rng() % 40);
    registerAll(theory, atoms, names);
    vec<Lit> trail;
    theory.attachTrail(&trail);
    Assigned assigned{std::vector<char>(atoms.size(), 0)};
    std::vector<char> byRow(atoms.size(), 0);  // implied by a row
    auto backtrack = [&](int keep) {
      theory.backtrack(keep);
      for (int i = keep; i < trail.size(); ++i) assigned.vars[var(trail[i])] = byRow[var(trail[i])] = 0;
      trail.shrink(trail.size() - keep);
    };
    auto onTrail = [&](Lit p, int before) {
      for (int k = 0; k < before; ++k)
        if (trail[k] == p) return true;
      return false;
    };
    for (unsigned step = 0; step < 40; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      vec<Lit> conflict, implied;
      if (trail.size() > 0 && rng() % 4 == 0) {
        backtrack(static_cast<int>(rng() % trail.size()));
      } else {
        const Var v = static_cast<Var>(rng() % atoms.size());
        if (assigned.vars[v]) continue;
        const Lit p(v, rng() % 2 == 0);
        if (!theory.assertLiteral(p, trail.size(), conflict, implied)) continue;
        trail.push(p);
        assigned.vars[v] = 1;
      }
      if (rng() % 2 == 0 && theory.check(conflict) != CheckResult::Feasible) {
        backtrack(0);
        continue;
      }
      implied.clear();
      conflict.clear();
      const int before = trail.size();
      if (!theory.propagateRows(before, Assigned::wants, &assigned, implied, conflict)) {
        std::vector<Lit> negated;
        for (int i = 0; i < conflict.size(); ++i) {
          ASSERT_TRUE(onTrail(~conflict[i], before));
          negated.push_back(~conflict[i]);
        }
        ASSERT_FALSE(freshAnswer(atoms, names, negated));
        backtrack(0);
        continue;
      }
      for (int i = 0; i < implied.size(); ++i) {
        const Lit q = implied[i];
        ASSERT_FALSE(assigned.vars[var(q)]);
        std::vector<Lit> withNegation(trail.begin(), trail.begin() + before);
        withNegation.push_back(~q);
        ASSERT_FALSE(freshAnswer(atoms, names, withNegation)) << "an implied literal that does not follow";
        trail.push(q);
        assigned.vars[var(q)] = byRow[var(q)] = 1;
        ++implications;
      }
      // The search may ask for any of them now or later; the literals that
      // implied ones bring are asserted in turn (unate propagation aside).
      for (int k = 0; k < trail.size(); ++k) {
        if (!byRow[var(trail[k])]) continue;
        vec<Lit> explanation;
        theory.explainImplied(trail[k], explanation);
        ASSERT_EQ(explanation[0], trail[k]);
        std::vector<Lit> reasons;
        for (int i = 1; i < explanation.size(); ++i) {
          ASSERT_TRUE(onTrail(~explanation[i], k));
          reasons.push_back(~explanation[i]);
        }
        reasons.push_back(~trail[k]);
        ASSERT_FALSE(freshAnswer(atoms, names, reasons));
      }
      for (int k = before; k < trail.size(); ++k) {
        vec<Lit> more;
        if (!theory.assertLiteral(trail[k], k, conflict, more)) {
          backtrack(0);
          break;
        }
      }
    }
  }
  EXPECT_GT(implications, 100u);
}

TEST(RowPropagation, ScreeningRowsInDoublesLosesNothing) {
  // Two theories take the same steps, one screening rows in doubles before
  // the exact pass and one not: every pass must imply the same literals and
  // find the same conflicts. The right-hand sides are small halves, so
  // derived bounds often equal an atom's bound exactly.
  unsigned implications = 0;
  std::uint64_t screenedRows = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    const unsigned vars = 2 + rng() % 4;
    const std::vector<std::string> names = variableNames(vars);
    const std::vector<AtomSpec> atoms = randomAtoms(rng, vars);
    SimplexTheory screened, exact;
    exact.setRowScreening(false);
    vec<Lit> trail;
    for (SimplexTheory* t : {&screened, &exact}) {
      t->setRowPropagation(16, 1000);
      registerAll(*t, atoms, names);
      t->attachTrail(&trail);
    }
    Assigned assigned{std::vector<char>(atoms.size(), 0)};
    auto backtrack = [&](int keep) {
      screened.backtrack(keep);
      exact.backtrack(keep);
      for (int i = keep; i < trail.size(); ++i) assigned.vars[var(trail[i])] = 0;
      trail.shrink(trail.size() - keep);
    };
    auto assertBoth = [&](Lit p) {
      vec<Lit> conflict, implied;
      const bool a = screened.assertLiteral(p, trail.size(), conflict, implied);
      const bool b = exact.assertLiteral(p, trail.size(), conflict, implied);
      EXPECT_EQ(a, b);
      return a && b;
    };
    for (unsigned step = 0; step < 40; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (trail.size() > 0 && rng() % 4 == 0) {
        backtrack(static_cast<int>(rng() % trail.size()));
        continue;
      }
      const Var v = static_cast<Var>(rng() % atoms.size());
      if (assigned.vars[v]) continue;
      const Lit p(v, rng() % 2 == 0);
      if (!assertBoth(p)) {
        backtrack(0);
        continue;
      }
      trail.push(p);
      assigned.vars[v] = 1;
      vec<Lit> conflict;
      const CheckResult a = screened.check(conflict), b = exact.check(conflict);
      ASSERT_EQ(a, b);
      if (a != CheckResult::Feasible) {
        backtrack(0);
        continue;
      }
      vec<Lit> impliedA, impliedB, conflictA, conflictB;
      const int before = trail.size();
      const bool consistentA = screened.propagateRows(before, Assigned::wants, &assigned, impliedA, conflictA);
      const bool consistentB = exact.propagateRows(before, Assigned::wants, &assigned, impliedB, conflictB);
      ASSERT_EQ(consistentA, consistentB);
      ASSERT_EQ(sorted(impliedA), sorted(impliedB));
      if (!consistentA) {
        backtrack(0);
        continue;
      }
      for (int i = 0; i < impliedA.size(); ++i) {
        if (!assertBoth(impliedA[i])) {
          backtrack(0);
          break;
        }
        trail.push(impliedA[i]);
        assigned.vars[var(impliedA[i])] = 1;
        ++implications;
      }
    }
    screenedRows += screened.statistics().rowsScreened;
  }
  EXPECT_GT(implications, 100u);
  EXPECT_GT(screenedRows, 100u);  // the screen did turn rows away
}

// The certificate check ends the process on a combination that does not
// follow from the definitions, or on bounds that do not contradict.
TEST(RowPropagationDeathTest, TheCertificateCheckRejectsWrongExplanations) {
  const std::vector<std::string> names{"x", "y"};
  // 0: x >= 1, 1: y >= 2, 2: x + y <= 2, 3: x + y <= 3, 4: x + y >= 3
  const std::vector<AtomSpec> atoms{{{1, 0}, false, FastRational(1)},
                                    {{0, 1}, false, FastRational(2)},
                                    {{1, 1}, true, FastRational(2)},
                                    {{1, 1}, true, FastRational(3)},
                                    {{1, 1}, false, FastRational(3)}};
  SimplexTheory t;
  registerAll(t, atoms, names);
  using T = SimplexTheory::CertificateTerm;
  const FastRational one(1), minusOne(-1), two(2);
  // x + y - (x + y) = 0: x >= 1 and y >= 2 contradict x + y <= 2, and
  // x + y < 3 (through the infinitesimal alone).
  t.verifyCertificate({T{Lit(0), one}, T{Lit(1), one}, T{Lit(2), minusOne}}, "good");
  t.verifyCertificate({T{Lit(0), one}, T{Lit(1), one}, T{~Lit(4), minusOne}}, "good");
  const struct {
    const char* what;
    std::vector<T> terms;
    const char* message;
  } wrong[] = {
      {"a wrong factor",
       {T{Lit(0), one}, T{Lit(1), two}, T{Lit(2), minusOne}},
       "the combination does not follow from the definitions"},
      {"bounds that meet at a point",
       {T{Lit(0), one}, T{Lit(1), one}, T{Lit(3), minusOne}},
       "the bounds are compatible"},
      {"a bound on the wrong side of its term",
       {T{~Lit(0), one}, T{Lit(1), one}, T{Lit(2), minusOne}},
       "the bounds are compatible"},
  };
  for (const auto& w : wrong)
    EXPECT_DEATH(t.verifyCertificate(w.terms, "row implication"), std::string("row implication: ") + w.message)
        << w.what;
}

}  // namespace

// Optimisation from a feasible state: under both pivoting rules (the
// fewest rows first, and Bland's rule from the first step) the
// optimum is the same, the bounds still hold and the invariants too; and a
// fresh theory confirms it: with "better than the optimum" added the bounds
// become infeasible, and an unbounded objective gets past 1000.
TEST(SimplexTheory, OptimumIsTheSameUnderBothRulesAndNothingIsBetter) {
  unsigned optimal = 0, unbounded = 0, strict = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const unsigned vars = 2 + rng() % 3;
    const std::vector<std::string> names = variableNames(vars);
    std::vector<AtomSpec> atoms = randomAtoms(rng, vars);
    std::vector<int> objective(vars, 0);
    for (int& c : objective) c = static_cast<int>(rng() % 7) - 3;
    bool empty = true;
    for (int c : objective) empty = empty && c == 0;
    if (empty) objective[0] = 1;
    const bool maximize = rng() % 2 == 0;
    // The atoms of "better": objective >= c (upper false) and <= c, with c
    // set below; registered up front so that every theory has the same
    // variables.
    const Var atLeast = static_cast<Var>(atoms.size()), atMost = atLeast + 1;
    atoms.push_back(AtomSpec{objective, false, FastRational(0)});
    atoms.push_back(AtomSpec{objective, true, FastRational(0)});

    // A consistent set of literals (not the objective's).
    std::vector<Lit> lits;
    {
      SimplexTheory probe;
      registerAll(probe, atoms, names);
      for (unsigned k = 0; k < 2 * vars + 2; ++k) {
        const Lit p(static_cast<Var>(rng() % (atoms.size() - 2)), rng() % 2 == 0);
        std::vector<Lit> more = lits;
        more.push_back(p);
        if (freshAnswer(atoms, names, more)) lits = more;
      }
    }
    if (!freshAnswer(atoms, names, lits)) continue;

    SimplexTheory::OptimizeResult results[2];
    coordinateQ optima[2];
    for (int rule = 0; rule < 2; ++rule) {
      SimplexTheory t;
      if (rule == 1) t.setBlandThreshold(0);
      registerAll(t, atoms, names);
      vec<Lit> conflict, implied;
      for (unsigned i = 0; i < lits.size(); ++i)
        ASSERT_TRUE(t.assertLiteral(lits[i], static_cast<int>(i), conflict, implied));
      ASSERT_EQ(t.check(conflict), CheckResult::Feasible);
      const TVar x = t.formVariable(formOf(objective, names));
      results[rule] = t.optimize(x, maximize);
      optima[rule] = t.valueOf(x);
      t.checkInvariants();
      for (Lit p : lits) ASSERT_TRUE(holds(t, atoms[var(p)], p)) << "seed " << seed;
    }
    ASSERT_EQ(results[0], results[1]) << "seed " << seed;
    ASSERT_NE(results[0], SimplexTheory::OptimizeResult::Interrupted);
    const bool isUnbounded = results[0] == SimplexTheory::OptimizeResult::Unbounded;
    if (!isUnbounded) {
      ASSERT_EQ(optima[0], optima[1]) << "seed " << seed;
    }

    // The fresh theory's check of "better".
    const FastRational a = optima[0].standardValue;
    const int e = optima[0].epsilonCoefficient.sign();
    std::vector<Lit> better = lits;
    if (isUnbounded) {
      ++unbounded;
      atoms[atLeast].rhs = atoms[atMost].rhs = FastRational(maximize ? 1000 : -1000);
      better.push_back(maximize ? Lit(atLeast) : Lit(atMost));
      EXPECT_TRUE(freshAnswer(atoms, names, better)) << "seed " << seed;
      continue;
    }
    ++optimal;
    ASSERT_TRUE(e == 0 || (e < 0) == maximize) << "seed " << seed;
    if (e != 0) ++strict;
    atoms[atLeast].rhs = atoms[atMost].rhs = a;
    // Attained: beyond a; out of reach: a itself.
    if (maximize)
      better.push_back(e == 0 ? ~Lit(atMost) : Lit(atLeast));
    else
      better.push_back(e == 0 ? ~Lit(atLeast) : Lit(atMost));
    EXPECT_FALSE(freshAnswer(atoms, names, better)) << "seed " << seed;
  }
  EXPECT_GT(optimal, 60u);
  EXPECT_GT(unbounded, 20u);
  EXPECT_GT(strict, 10u);
}

// Retiring every atom of a form takes its slack out of the tableau (pivoted
// into the basis first when it is not basic); reviving an atom, or
// asserting one, brings the row back. Interleaved with the search's own
// steps, the theory must keep its invariants and answer every check like a
// fresh theory given the same bounds.
TEST(SimplexTheory, RowsOfRetiredFormsLeaveAndComeBack) {
  uint64_t detachedInAll = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    const unsigned vars = 2 + rng() % 3;
    const std::vector<std::string> names = variableNames(vars);
    const std::vector<AtomSpec> atoms = randomAtoms(rng, vars);
    SimplexTheory theory;
    registerAll(theory, atoms, names);
    vec<Lit> trail;
    theory.attachTrail(&trail);
    std::vector<char> retired(atoms.size(), 0);
    for (unsigned step = 0; step < 60; ++step) {
      const unsigned what = rng() % 8;
      if (what == 0) {
        // A pop: back to the empty trail, then every atom of one form retires.
        theory.backtrack(0);
        trail.clear();
        const std::vector<int>& form = atoms[rng() % atoms.size()].coeffs;
        for (unsigned v = 0; v < atoms.size(); ++v)
          if (atoms[v].coeffs == form) {
            theory.retireAtom(static_cast<Var>(v));
            retired[v] = 1;
          }
      } else if (what == 1) {
        const Var v = static_cast<Var>(rng() % atoms.size());
        if (retired[v]) theory.reviveAtom(v);
        retired[v] = 0;
      } else {
        // Any atom may be asserted, a retired one too (a learnt clause can
        // still imply it).
        const Var v = static_cast<Var>(rng() % atoms.size());
        bool onTrail = false;
        for (Lit p : trail) onTrail = onTrail || var(p) == v;
        if (onTrail) continue;
        const Lit p(v, rng() % 2 == 0);
        vec<Lit> conflict, implied;
        if (!theory.assertLiteral(p, trail.size(), conflict, implied)) {
          theory.backtrack(0);
          trail.clear();
          continue;
        }
        trail.push(p);
      }
      theory.checkInvariants();
      vec<Lit> conflict;
      const bool sat = theory.check(conflict) == CheckResult::Feasible;
      theory.checkInvariants();
      ASSERT_EQ(sat, freshAnswer(atoms, names, std::vector<Lit>(trail.begin(), trail.end())))
          << "seed " << seed << " step " << step;
      if (sat) {
        for (Lit p : trail) ASSERT_TRUE(holds(theory, atoms[var(p)], p)) << "seed " << seed;
      } else {
        theory.backtrack(0);
        trail.clear();
      }
    }
    detachedInAll += theory.statistics().rowsDetached;
  }
  EXPECT_GT(detachedInAll, 0u);  // the rows did leave
}
