// The floating-point twin of the exact simplex, on GLPK.
//
// True variables are GLPK columns, form variables GLPK rows whose
// coefficients (the form over the true variables) are set once. The
// objective is zero, so solving is a pure feasibility search, warm-started
// from the basis the previous solve left in the problem object. Its verdict
// decides nothing: the hybrid simplex only reads the final basis.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "linear/linearForm.h"
#include "simplex/simplex.h"

struct glp_prob;

// Frees GLPK's state of the calling thread (its environment, which GLPK
// creates on first use and otherwise keeps until the thread ends, unfreed).
// Call only when no GLPKSimplex of this thread is alive; GLPK makes a fresh
// environment when it is next used.
void releaseGlpkThreadState();

class GLPKSimplex {
public:
  GLPKSimplex(const std::vector<std::string>& variableNames, unsigned nrTrueVariables0);
  ~GLPKSimplex();
  GLPKSimplex(const GLPKSimplex&) = delete;
  GLPKSimplex& operator=(const GLPKSimplex&) = delete;

  // Sets the row of form variable var (var >= nrTrueVariables).
  void assignBasic(unsigned var, const LinearForm<double>& form);
  // Both bounds of variable i; an infinite lb is minus infinity, an infinite
  // ub plus infinity, whatever their sign.
  void setBounds(unsigned i, double lb, double ub);
  // Solves. Prints "GLPK: sat" (true) or "GLPK: unsat" (false); when GLPK
  // fails to reach either answer it prints "GLPK: unknown", returns false
  // and lastSolveUsable() is false.
  bool check();
  // Where check() writes its line (standard output by default).
  void setProgress(std::ostream& out) { progressOut = &out; }
  // The status of every variable in GLPK's current basis.
  std::vector<variableType> variableTypes() const;
  void printStatistics(std::ostream& out) const;

  // False when the problem cannot be handed to GLPK faithfully (a row
  // coefficient that is not a finite double, or a row over a non-true
  // variable): then check() must not be trusted to give a basis.
  bool isUsable() const { return usable; }
  // True when the last check() ended with a basis GLPK vouches for (a
  // feasible one, or proof of infeasibility).
  bool lastSolveUsable() const { return lastUsable; }
  unsigned numberOfVariables() const { return nrAllVariables; }
  unsigned numberOfTrueVariables() const { return nrTrueVariables; }

  // ---- What GLPK holds, read back (for tests and diagnostics) ----
  enum BoundKind { FREE, LOWER_ONLY, UPPER_ONLY, DOUBLE_BOUNDED, FIXED };
  struct Bounds {
    BoundKind kind;
    double lb, ub;  // as stored; GLPK keeps 0 for a side without a bound
  };
  // The bounds GLPK holds for variable i (a column or a row).
  Bounds boundsOf(unsigned i) const;
  // The number of columns and rows of the GLPK problem.
  unsigned glpkColumns() const;
  unsigned glpkRows() const;
  // The name GLPK holds for variable i; empty when the name was not passed.
  std::string glpkName(unsigned i) const;
  // The non-zero entries GLPK holds in the row of form variable var, as
  // (true variable, coefficient) in increasing variable order.
  std::vector<std::pair<unsigned, double>> glpkRow(unsigned var) const;
  // Simplex iterations GLPK has done on this problem so far.
  int iterationCount() const;

private:
  // The most iterations one check() may take: 20 per column and row, and
  // 1,000 more for small problems.
  int iterationLimit() const;

  glp_prob* lp;               // owned GLPK problem object
  std::ostream* progressOut;  // where check() reports
  uint32_t nrAllVariables;    // columns + rows
  uint32_t nrTrueVariables;   // columns
  bool usable = true;
  bool lastUsable = false;
};

typedef GLPKSimplex SimplexF;
