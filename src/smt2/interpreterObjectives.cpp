// The optimisation commands of the interpreter: minimize and maximize (an
// objective compiled like any Real term and kept at the current push level),
// check-sat through Engine::optimize while objectives are declared, and
// get-objectives. Before an optimum is kept, the model it comes with is
// evaluated on every assertion as written and on the objective terms as
// written: it must satisfy the assertions and attain the optimum, or stay
// strictly short of a supremum (infimum) that no model attains.
#include <sstream>

#include "smt2/interpreter.h"
#include "smt2/modelEvaluator.h"
#include "smt2reader/smt2Error.h"
#include "support/internalError.h"

void Smt2Interpreter::cmdObjective(const SExprPool& pool, SRef c, bool maximize) {
  const char* command = maximize ? "maximize" : "minimize";
  const std::size_t size = pool.size(c);
  if (size != 2 && size != 4) failAt(pool, c, std::string(command) + " expects a term and optionally :id and a name");
  std::string label;
  if (size == 4) {
    if (pool.kind(pool.child(c, 2)) != SKind::Keyword || pool.text(pool.child(c, 2)) != ":id")
      failAt(pool, pool.child(c, 2), std::string(command) + " takes only the attribute :id");
    if (!pool.isSymbol(pool.child(c, 3))) failAt(pool, pool.child(c, 3), ":id expects a symbol");
    label = std::string(pool.text(pool.child(c, 3)));
  }
  if (!engine->canOptimize())
    failAt(pool, c, std::string(command) + " needs the online engine: the offline engine does not optimise");

  SRef term = 0;
  TermValue value;
  TermCompiler::NamedTerms named = compileKept([&](TermCompiler& tc, SExprPool& store) {
    // A command the library built in the store is compiled in place.
    term = store.keep(pool, pool.child(c, 1));
    value = tc.compile(store, term);
    if (value.sort != Sort::Real)
      failAt(pool, pool.child(c, 1), std::string("the objective of ") + command + " must be a Real term, not Bool");
  });
  defineNamed(std::move(named));
  if (label.empty()) label = stack.store().toString(term);
  ObjectiveList::Entry entry;
  entry.label = std::move(label);
  entry.term = term;
  entry.objective.terms = value.real.monomials;
  entry.objective.constant = value.real.constant;
  entry.objective.maximize = maximize;
  entry.level = stack.level();
  objectives.add(std::move(entry));
  success();
}

Answer Smt2Interpreter::optimize(const std::vector<Lit>& assumed) {
  lastOptima = FoundOptima();
  if (objectives.empty()) return engine->check(assumed);
  const bool box = options.objectivePriority() == "box";
  const std::vector<ObjectiveList::Entry>& entries = objectives.all();
  std::vector<Optimum> found;
  auto verify = [&](std::size_t i, const Optimum& optimum) {
    verifyModel();
    found.push_back(optimum);
    // Lexicographic: the model of objective i keeps the optima before it.
    ModelEvaluator evaluator(*engine, stack.symbols(), stack.store());
    for (std::size_t j = box ? i : 0; j <= i; ++j) {
      const ObjectiveList::Entry& e = entries[j];
      const ModelValue v = evaluator.evaluate(stack.store(), e.term);
      if (!valueAgrees(v.number, found[j], e.objective.maximize)) {
        std::ostringstream o;
        printOptimum(o, found[j], e.objective.maximize);
        internalError("the model does not agree with the optimum " + o.str() + " of " + e.label);
      }
    }
  };
  const Answer answer = engine->optimize(assumed, objectives.forEngine(),
                                         box ? ObjectivePriority::Box : ObjectivePriority::Lexicographic, verify);
  if (answer == Answer::Sat) {
    for (const ObjectiveList::Entry& e : entries) {
      lastOptima.labels.push_back(e.label);
      lastOptima.maximize.push_back(e.objective.maximize);
    }
    lastOptima.optima = engine->optima();
  }
  return answer;
}

void Smt2Interpreter::cmdGetObjectives(const SExprPool& pool, SRef c) {
  if (last != LastAnswer::Sat) failAt(pool, c, "no objectives: the last check-sat did not answer sat");
  printObjectives(options.regular(), lastOptima);
}
