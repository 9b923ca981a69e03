// The hybrid simplex driven by the SMT loop: the exact simplex plus a
// floating-point twin on GLPK that receives the same rows and, rounded, the
// same bounds. A check first tests every row against the bounds without
// pivoting; when some basic variable is out of bounds, GLPK solves the
// problem in double precision, the exact tableau adopts GLPK's final basis,
// and the exact feasibility check finishes from there. Only the exact answer
// counts: GLPK can change where the exact check starts, never its result.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "simplex/GLPKSimplex.h"
#include "simplex/simplex.h"

// Sets up the process's floating-point arithmetic: IEEE double precision
// with subnormal results (and operands) flushed to zero. Call once at start.
void setupFloatingPointArithmetic();

// Conversion of exact bounds to the doubles handed to GLPK: the double of
// the standard part, moved one unit in the last place inwards for a strict
// bound. Infinite bounds (and values beyond the double range) become
// infinities, which GLPK sees as no bound at all.
double upperBoundQtoF(const upperBoundQ& bound);
double lowerBoundQtoF(const lowerBoundQ& bound);

class FastSimplex : public SimplexQ {
public:
  typedef coefficientQ coefficient;
  typedef coordinateQ coordinate;
  typedef upperBoundQ upperBound;
  typedef lowerBoundQ lowerBound;

  // Variables 0 .. trueVariables-1 are the GLPK columns, the others its rows.
  FastSimplex(const std::vector<std::string>& variableNames, unsigned trueVariables, bool hasTracker);
  ~FastSimplex() = default;

  // As in SimplexQ; the twin gets the row in doubles (and becomes unusable
  // when a coefficient has no finite double).
  void assignBasic(unsigned index, const LinearForm<FastRational>& form);
  // As in SimplexQ, including the result (true also when a contradiction is
  // recorded); a recorded bound also goes to the twin, rounded inwards.
  bool assertLowerBound(unsigned i, const lowerBound& bound);
  bool assertUpperBound(unsigned i, const upperBound& bound);
  // As in SimplexQ; the twin gets every bound of the restored state.
  void setInternalState(const _internalState& state);
  // The exact answer of SimplexQ::check, reached from GLPK's basis when some
  // row is out of bounds. May print GLPK's line ("GLPK: sat", "GLPK: unsat"
  // or "GLPK: unknown") and "found contradiction when pivoting row N".
  bool check();
  // Where the lines of check() go (standard output by default).
  void setProgress(std::ostream& out) {
    SimplexQ::setProgress(out);
    simplexF.setProgress(out);
  }
  // Three lines: the twin's (empty) statistics, the exact ones, the stage times.
  void printStatistics(std::ostream& out) const;

  const SimplexF& getSimplexF() const { return simplexF; }
  const SimplexQ& getSimplexQ() const { return *this; }

  // Accumulated stage times, in seconds.
  double getPrecheckTime() const { return precheck; }
  double getCheckTimeF() const { return checkTimeF; }
  double getTransferTimeFtoQ() const { return transferTimeFtoQ; }
  double getCheckTimeQ() const { return checkTimeQ; }

  friend std::ostream& operator<<(std::ostream& out, const FastSimplex& simplex);

private:
  SimplexF simplexF;            // the floating-point twin
  double checkTimeQ = 0;        // exact check after an import
  double checkTimeF = 0;        // floating-point check
  double transferTimeFtoQ = 0;  // reading GLPK's basis and importing it
  double precheck = 0;          // checkTrivial
  double reduceTimeF = 0;       // printed with the others; nothing adds to it
};
