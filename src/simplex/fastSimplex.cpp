// The hybrid simplex: the exact tableau and its GLPK twin kept in step, the
// check that lets GLPK choose the starting basis of the exact one, the
// rounding of exact bounds to doubles, and the floating-point set-up.
#include "simplex/fastSimplex.h"

#include <cmath>
#include <iostream>
#include <limits>

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "support/stageTimer.h"

void setupFloatingPointArithmetic() {
#if defined(__SSE2__) || defined(__x86_64__)
  // SSE arithmetic is IEEE double precision; set flush-to-zero (bit 15) and
  // denormals-are-zero (bit 6).
  _mm_setcsr(_mm_getcsr() | 0x8040);
#elif defined(__aarch64__)
  unsigned long fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= (1UL << 24);  // FZ: flush subnormals to zero
  __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

namespace {

const double infinity = std::numeric_limits<double>::infinity();

}  // namespace

double upperBoundQtoF(const upperBoundQ& bound) {
  if (numeric_type<upperBoundQ>::isPlusInfinity(bound)) return infinity;
  const coordinateQ& value = bound.getFiniteValue();
  double x = value.standardValue.get_d();
  if (!std::isfinite(x)) return infinity;  // beyond the double range: no bound for GLPK
  if (value.epsilonCoefficient.sign() < 0) x = std::nextafter(x, -infinity);
  return x;
}

double lowerBoundQtoF(const lowerBoundQ& bound) {
  if (numeric_type<lowerBoundQ>::isMinusInfinity(bound)) return -infinity;
  const coordinateQ& value = bound.getFiniteValue();
  double x = value.standardValue.get_d();
  if (!std::isfinite(x)) return -infinity;
  if (value.epsilonCoefficient.sign() > 0) x = std::nextafter(x, infinity);
  return x;
}

FastSimplex::FastSimplex(const std::vector<std::string>& variableNames, unsigned trueVariables, bool hasTracker)
    : SimplexQ(variableNames, trueVariables, hasTracker), simplexF(variableNames, trueVariables) {}

void FastSimplex::assignBasic(unsigned index, const LinearForm<FastRational>& form) {
  SimplexQ::assignBasic(index, form);
  simplexF.assignBasic(index, LinearForm<double>(form));
}

bool FastSimplex::assertLowerBound(unsigned i, const lowerBound& bound) {
  if (!SimplexQ::assertLowerBound(i, bound)) return false;
  simplexF.setBounds(i, lowerBoundQtoF(bound), upperBoundQtoF(getUpperBound(i)));
  return true;
}

bool FastSimplex::assertUpperBound(unsigned i, const upperBound& bound) {
  if (!SimplexQ::assertUpperBound(i, bound)) return false;
  simplexF.setBounds(i, lowerBoundQtoF(getLowerBound(i)), upperBoundQtoF(bound));
  return true;
}

void FastSimplex::setInternalState(const _internalState& newState) {
  SimplexQ::setInternalState(newState);
  for (unsigned i = 0; i < numberOfVariables(); ++i)
    simplexF.setBounds(i, lowerBoundQtoF(getLowerBound(i)), upperBoundQtoF(getUpperBound(i)));
}

bool FastSimplex::check() {
  // A bound assertion already proved the bounds contradictory; the twin may
  // hold crossing bounds now, and there is nothing left to decide.
  if (!isSatisfied()) return false;
  {
    StageTimer timer(precheck);
    if (!checkTrivial()) return false;
  }
  if (hasImmediateAnswer()) return SimplexQ::check();
  if (simplexF.isUsable()) {
    {
      StageTimer timer(checkTimeF);
      simplexF.check();
    }
    if (simplexF.lastSolveUsable()) {
      StageTimer timer(transferTimeFtoQ);
      forcePivot(simplexF.variableTypes(), true);
    }
  }
  StageTimer timer(checkTimeQ);
  return SimplexQ::check();
}

void FastSimplex::printStatistics(std::ostream& out) const {
  out << "FLOAT SIMPLEX: ";
  simplexF.printStatistics(out);
  out << "EXACT SIMPLEX: ";
  SimplexQ::printStatistics(out);
  out << "Times: precheck=" << precheck << " checkTimeF=" << checkTimeF << " reduceTimeF=" << reduceTimeF
      << ", transferTimeFtoQ=" << transferTimeFtoQ << ", checkTimeQ=" << checkTimeQ << std::endl;
}

std::ostream& operator<<(std::ostream& out, const FastSimplex& simplex) {
  out << "FLOAT SIMPLEX:"
      << "EXACT SIMPLEX:";
  return out << simplex.getSimplexQ();
}
