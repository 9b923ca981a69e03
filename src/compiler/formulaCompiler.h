// The formula compiler: owns the SAT solver and the maps from numeric variable
// names, propositions and linear forms to their indices. The syntax tree's
// compile operations (compileFormulas.cpp, compileTerms.cpp) create literals and
// clauses through it; solve (smtLoop.cpp) runs the loop between the SAT solver
// and the simplex.
#pragma once

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/autoMapper.h"
#include "compiler/proposition.h"
#include "linear/linearForm.h"
#include "numbers/numerics.h"
#include "sat/Solver.h"

typedef AffineForm<FastRational, FastRational> CompiledExpression;

// Bindings of let (term variables) and flet (formula variables) while their
// bodies are compiled.
class Environment {
public:
  std::unordered_map<std::string, Lit> propVarMap;
  std::unordered_map<std::string, CompiledExpression> numVarMap;
};

// A partial assignment of solver variables, filled while a theory conflict is
// explained; naming a variable with both values is an internal error.
class lboolAssignment {
public:
  explicit lboolAssignment(size_t size) : contents(size, l_Undef) {}
  lbool operator[](size_t i) const { return contents[i]; }
  lbool& operator[](size_t i) { return contents[i]; }
  size_t size() const { return contents.size(); }
  void assign(Lit x);

private:
  std::vector<lbool> contents;
};

// A term of the benchmark that the compiler refuses: a division by zero.
class DivisionByZero : public std::exception {
public:
  explicit DivisionByZero(std::string term) : message("division by zero in " + std::move(term)) {}
  const char* what() const noexcept override { return message.c_str(); }

private:
  std::string message;
};

class FormulaCompiler {
public:
  // Compiles into a plain CDCL solver of its own, or into the given one (which
  // must outlive the compiler; a solver with a theory attached through its
  // hooks, or one that polls a deadline).
  FormulaCompiler();
  explicit FormulaCompiler(Solver& sat);
  FormulaCompiler(const FormulaCompiler&) = delete;
  FormulaCompiler& operator=(const FormulaCompiler&) = delete;

  Lit trueVar() const { return trueVarLit; }
  Lit getPropLit(const Proposition& prop);
  unsigned getNumVar(const std::string& name) { return numVars.get(name); }
  const std::vector<std::string>& numVarNames() const { return numVars.rev(); }
  const std::vector<Proposition>& propMeanings() const { return propVars.rev(); }
  lbool modelValue(Lit p) const { return solver.modelValue(p); }
  lbool modelValue(Var x) const { return solver.modelValue(Lit(x)); }

  // Clause generation; every target is made equivalent to its definition.
  void addClause(vec<Lit>& clause);
  void addBinaryClause(Lit a, Lit b);
  void genAnd(Lit target, const std::vector<Lit>& operands);
  void genIff(Lit c, Lit a, Lit b);
  void genIfThenElse(Lit out, Lit condition, Lit e1, Lit e2);
  // A new auxiliary literal, shared with nothing.
  Lit newAuxiliary() { return getPropLit(Proposition("", false)); }

  // Solver variables from `first` on were made for assertions that are gone
  // for good (a pop made their guards false), and so were those that came
  // back since revivedMark() was `revived`. When retiring is on, the search
  // stops deciding them: every clause that needs them is satisfied without
  // them, or defines them, so a model of the rest extends to them. A variable
  // that a later clause mentions is decided again. Off by default: the offline
  // loop wants complete models.
  void retireFrom(Var first, std::size_t revived);
  void setRetiring(bool on) { retiring = on; }
  // How many retired variables have come back so far: a level remembers it
  // when it opens, so that its pop retires again what its clauses revived.
  std::size_t revivedMark() const { return revivedLog.size(); }

  // Simplex variables: numeric variables first, then one per distinct linear
  // part of a linear proposition.
  void collectForms();
  // Binary clauses between bounds on the same linear part. Each call adds only
  // the clauses that involve atoms created since the previous call.
  void genTrivialTheoryPropagation();

  // The SMT loop: true when the clauses and the assumptions have a model whose
  // linear atoms hold together over the rationals. Progress lines and the
  // stage times go to progress (standard output by default). The loop polls
  // the SAT solver's shouldStop() once per round; when it stops there, or
  // the SAT search is interrupted, solve returns false and interrupted() is
  // true: the answer then decides nothing.
  bool solve(vec<Lit>& assumptions);
  bool solve(vec<Lit>& assumptions, std::ostream& progress);
  bool interrupted() const { return stopped; }
  // After solve() returned true: the value of every numeric variable in the
  // accepted simplex model (index as in numVarNames()).
  const std::vector<coordinateQ>& numericModel() const { return lastNumericModel; }

  // Every clause added from now on is also appended, in the order written, to
  // *log (nullptr stops the recording); lets tests read the exact clause set.
  void recordClausesInto(std::vector<std::vector<Lit>>* log) { clauseLog = log; }

  Solver& getSolver() { return solver; }
  const Solver& getSolver() const { return solver; }
  const AutoIncMapper<HashedLinearForm<FastInteger>, unsigned>& simplexForms() const { return forms; }

private:
  // The literal standing for true, fixed by a unit clause.
  void addTrueLiteral();
  // Checks a model accepted by the simplex against every decided atom, exactly.
  template <class Simplex>
  void verifyTheoryModel(const Simplex& simplex) const;
  // Checks that the contradicting row of a failed check, with the bounds of
  // the reason literals, is infeasible: the row follows from the form
  // definitions by its tracker row, and the bounds sum up past the bound of
  // the row. Guards every unsat verdict against a faulty explanation.
  template <class Simplex>
  void verifyConflict(const Simplex& simplex, const std::vector<std::string>& simplexVarNames,
                      const std::vector<Lit>& lowerBoundProps, const std::vector<Lit>& upperBoundProps) const;

  std::unique_ptr<Solver> ownedSolver;
  Solver& solver;
  bool retiring = false;
  std::vector<char> retired;    // per solver variable, while it is retired
  std::vector<Var> revivedLog;  // the retired variables that came back, in order
  AutoIncMapper<std::string, unsigned> numVars;
  SolverVarMapper<Proposition> propVars;
  Lit trueVarLit;
  AutoIncMapper<HashedLinearForm<FastInteger>, unsigned> forms;
  std::vector<std::vector<Lit>>* clauseLog = nullptr;
  std::vector<coordinateQ> lastNumericModel;
  bool stopped = false;  // the last solve() was interrupted
  // The bounds met so far on each linear part, by side, for the implication
  // clauses; propositions below impliedProps are in them.
  struct BoundChains {
    std::map<FastRational, int> lower;  // f >= c: c -> solver variable
    std::map<FastRational, int> upper;  // f <= c
  };
  std::unordered_map<HashedLinearForm<FastInteger>, BoundChains> boundChains;
  size_t impliedProps = 0;
};
