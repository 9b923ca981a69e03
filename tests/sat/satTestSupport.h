// Helpers shared by the SAT solver tests: clause sets written as signed
// 1-based integers (DIMACS style), loading them into a solver, checking
// models and brute-force satisfiability for small variable counts.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "sat/Solver.h"

using Cnf = std::vector<std::vector<int>>;

inline Lit dimacsLit(int l) { return Lit(l > 0 ? l - 1 : -l - 1, l < 0); }

inline void toVec(const std::vector<int>& lits, vec<Lit>& out) {
  out.clear();
  for (int l : lits) out.push(dimacsLit(l));
}

// Creates variables up to nvars and adds every clause; returns the last
// addClause result (false once the solver found the set unsatisfiable).
inline bool load(Solver& s, int nvars, const Cnf& cnf) {
  while (s.nVars() < nvars) s.newVar(true, true);
  bool ok = true;
  vec<Lit> ps;
  for (const auto& c : cnf) {
    toVec(c, ps);
    ok = s.addClause(ps);
  }
  return ok;
}

// True when the solver's model makes every clause true.
inline bool modelSatisfies(const Solver& s, const Cnf& cnf) {
  for (const auto& c : cnf) {
    bool sat = false;
    for (int l : c) sat = sat || s.modelValue(dimacsLit(l)) == l_True;
    if (!sat) return false;
  }
  return true;
}

// True when the assignment (bit v-1 of bits gives variable v) satisfies cnf.
inline bool satisfiesBits(const Cnf& cnf, uint32_t bits) {
  for (const auto& c : cnf) {
    bool sat = false;
    for (int l : c) {
      const bool val = (bits >> ((l > 0 ? l : -l) - 1)) & 1;
      if (val == (l > 0)) {
        sat = true;
        break;
      }
    }
    if (!sat) return false;
  }
  return true;
}

// Brute force over all assignments of nvars (at most 20) variables,
// with the unit clauses of units added.
inline bool bruteForceSat(int nvars, const Cnf& cnf, const std::vector<int>& units = {}) {
  Cnf all = cnf;
  for (int u : units) all.push_back({u});
  for (uint32_t bits = 0; bits < (1u << nvars); bits++) {
    if (satisfiesBits(all, bits)) return true;
  }
  return false;
}

// Random clause set: clause lengths 1..maxLen over distinct variables.
inline Cnf randomCnf(std::mt19937& rng, int nvars, int nclauses, int maxLen) {
  Cnf cnf;
  std::uniform_int_distribution<int> len(1, maxLen), var(1, nvars), coin(0, 1);
  for (int i = 0; i < nclauses; i++) {
    std::vector<int> c;
    const int k = len(rng);
    for (int j = 0; j < k; j++) {
      const int v = var(rng);
      c.push_back(coin(rng) ? v : -v);  // repeats and tautologies are allowed on purpose
    }
    cnf.push_back(c);
  }
  return cnf;
}

// Uniform random 3-SAT over distinct variables.
inline Cnf random3Sat(std::mt19937& rng, int nvars, int nclauses) {
  Cnf cnf;
  std::uniform_int_distribution<int> var(1, nvars), coin(0, 1);
  for (int i = 0; i < nclauses; i++) {
    int a = var(rng), b, c;
    do b = var(rng);
    while (b == a);
    do c = var(rng);
    while (c == a || c == b);
    cnf.push_back({coin(rng) ? a : -a, coin(rng) ? b : -b, coin(rng) ? c : -c});
  }
  return cnf;
}

// Pigeonhole: n+1 pigeons in n holes, unsatisfiable and hard for
// resolution, so it drives many conflicts, restarts and reductions.
inline Cnf pigeonhole(int holes, int& nvars) {
  const int pigeons = holes + 1;
  auto x = [&](int p, int h) { return p * holes + h + 1; };
  nvars = pigeons * holes;
  Cnf cnf;
  for (int p = 0; p < pigeons; p++) {
    std::vector<int> c;
    for (int h = 0; h < holes; h++) c.push_back(x(p, h));
    cnf.push_back(c);
  }
  for (int h = 0; h < holes; h++)
    for (int p = 0; p < pigeons; p++)
      for (int q = p + 1; q < pigeons; q++) cnf.push_back({-x(p, h), -x(q, h)});
  return cnf;
}
