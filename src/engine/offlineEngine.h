// The offline engine: hylra's loop (complete SAT model, simplex check
// warm-started by GLPK, one conflict clause per round), run on a SAT solver
// of its own that polls the deadline after every conflict; the loop polls it
// once per round. Facts are assumed at every check, as hylra assumes the
// formula. The loop's progress lines go to the stream given (nowhere by
// default).
#pragma once

#include <ostream>

#include "engine/engine.h"

class OfflineEngine : public Engine {
public:
  OfflineEngine();
  // Progress lines of the loop (the lines hylra prints) go to progress.
  explicit OfflineEngine(std::ostream& progress);

  EngineKind kind() const override { return EngineKind::Offline; }
  FormulaCompiler& compiler() override { return formulas; }
  const FormulaCompiler& compiler() const override { return formulas; }
  void addFact(Lit p) override { facts.push_back(p); }

protected:
  Answer decide(const vec<Lit>& assumptions, const Deadline& deadline) override;
  std::vector<coordinateQ> symbolicModel() const override { return formulas.numericModel(); }
  void printEngineStatistics(std::ostream&) const override {}

private:
  // A plain CDCL solver that stops at the deadline.
  class StoppableSolver : public Solver {
  public:
    const Deadline* deadline = nullptr;

  protected:
    bool stopRequested() override { return deadline && deadline->passed(); }
  };

  std::ostream silent{nullptr};
  std::ostream& progress;
  StoppableSolver sat;
  FormulaCompiler formulas{sat};
  std::vector<Lit> facts;
};
