// The objective list of a session and the writing of optima (objectives.h).
#include "smt2/objectives.h"

#include <ostream>

// Only the tail is tested, which relies on entries being added with levels that do not decrease.
void ObjectiveList::popTo(unsigned level) {
  while (!entries.empty() && entries.back().level > level) entries.pop_back();
}

// Declaration order is kept, so result i belongs to entry i.
std::vector<Objective> ObjectiveList::forEngine() const {
  std::vector<Objective> result;
  result.reserve(entries.size());
  for (const Entry& e : entries) result.push_back(e.objective);
  return result;
}

namespace {

// 9, (- 3), (/ 5.0 2.0), (- (/ 7.0 2.0)).
void printNumber(std::ostream& out, const FastRational& q) {
  const bool negative = q.sign() < 0;
  const FastRational a = negative ? -q : q;
  if (negative) out << "(- ";
  const FastInteger den = a.get_den();
  if (den == FastInteger(1))
    out << a.get_num();
  else
    out << "(/ " << a.get_num() << ".0 " << den << ".0)";
  if (negative) out << ')';
}

}  // namespace

void printOptimum(std::ostream& out, const Optimum& optimum, bool maximize) {
  if (optimum.kind == Optimum::Unbounded) {
    out << (maximize ? "oo" : "(* (- 1) oo)");
    return;
  }
  // Only the sign of epsilon is written, never its size.
  if (optimum.epsilon == 0) {
    printNumber(out, optimum.value);
    return;
  }
  const char* epsilon = optimum.epsilon < 0 ? "(* (- 1) epsilon)" : "epsilon";
  // A zero value is dropped from the sum: plain epsilon is written instead of (+ 0 epsilon).
  if (optimum.value.isZero()) {
    out << epsilon;
    return;
  }
  out << "(+ ";
  printNumber(out, optimum.value);
  out << ' ' << epsilon << ')';
}

// The three vectors run in parallel, so labels and maximize need at least as many elements as
// optima.
void printObjectives(std::ostream& out, const FoundOptima& found) {
  out << "(objectives\n";
  for (std::size_t i = 0; i < found.optima.size(); ++i) {
    out << " (" << found.labels[i] << ' ';
    printOptimum(out, found.optima[i], found.maximize[i]);
    out << ")\n";
  }
  out << ")\n";
}

// For a maximum of 7 that is not attained, a model value of 6 agrees and 7 itself does not; for
// such a minimum, 8 agrees.
bool valueAgrees(const FastRational& value, const Optimum& optimum, bool maximize) {
  if (optimum.kind == Optimum::Unbounded) return true;
  if (optimum.epsilon == 0) return value == optimum.value;
  return maximize ? value < optimum.value : optimum.value < value;
}
