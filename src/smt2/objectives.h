// The objectives of an SMT-LIB 2 session: what (minimize t) and (maximize t)
// declared, scoped by push and pop like assertions, and how get-objectives
// writes the optima that check-sat found. The interpreter compiles each
// objective term and hands the list to Engine::optimize (engine/optimizer.cpp)
// at check-sat; this file keeps the list and writes the answers.
//
// Optima are written as z3 writes them: integers bare (9, (- 3)), fractions
// as (/ 5.0 2.0), unbounded ones oo and (* (- 1) oo), and a supremum or
// infimum that no model attains with its infinitesimal,
// (+ 7 (* (- 1) epsilon)) and (+ 7 epsilon).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "smt2reader/sexpr.h"

class ObjectiveList {
public:
  struct Entry {
    std::string label;  // how get-objectives names it: the :id, else the term as written
    SRef term;          // the term as written, in the store of the assertion stack
    Objective objective;
    unsigned level;  // the push level it was declared at
  };

  void add(Entry e) { entries.push_back(std::move(e)); }
  // Drops the objectives declared above `level`.
  void popTo(unsigned level);
  void clear() { entries.clear(); }
  bool empty() const { return entries.empty(); }
  const std::vector<Entry>& all() const { return entries; }
  std::vector<Objective> forEngine() const;

private:
  std::vector<Entry> entries;
};

// The optima of the last check-sat, with the labels they are printed under.
struct FoundOptima {
  std::vector<std::string> labels;
  std::vector<bool> maximize;
  std::vector<Optimum> optima;
};

// (objectives (label value) ...), one objective per line, as z3 lays it out.
void printObjectives(std::ostream& out, const FoundOptima& found);
// One optimum: a number, oo, (* (- 1) oo) or a number and an infinitesimal.
void printOptimum(std::ostream& out, const Optimum& optimum, bool maximize);

// Whether a model's value of an objective agrees with its optimum: equal to
// an attained optimum, strictly short of one that is not attained (any value
// agrees with an unbounded one).
bool valueAgrees(const FastRational& value, const Optimum& optimum, bool maximize);
