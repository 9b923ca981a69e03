// Dense numberings of sources, remembered in both directions: numeric variable
// names, propositions (numbered by solver variables) and linear forms (numbered
// by simplex variables).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "sat/Solver.h"

template <class Source, class Index>
class AutoMapper {
public:
  virtual ~AutoMapper() = default;

  // The index of x; a new source gets the next index. With forcedNew the source
  // always gets a new index and is not entered in the lookup table, so no later
  // call finds it.
  Index get(const Source& x, bool forcedNew = false) {
    if (!forcedNew) {
      auto it = sourceToIndex.find(x);
      if (it != sourceToIndex.end()) return it->second;
    }
    const Index index = nextIndex();  // before storing: a solver variable exists first
    if (!forcedNew) sourceToIndex.emplace(x, index);
    indexToSource.push_back(x);
    return index;
  }

  const Source& revGet(Index x) const { return indexToSource[x]; }
  Source& revGet(Index x) { return indexToSource[x]; }
  const std::vector<Source>& rev() const { return indexToSource; }
  size_t size() const { return indexToSource.size(); }
  virtual void clear() {
    sourceToIndex.clear();
    indexToSource.clear();
  }

protected:
  virtual Index nextIndex() = 0;

private:
  std::unordered_map<Source, Index> sourceToIndex;
  std::vector<Source> indexToSource;
};

// Indices 0, 1, 2, ... in order of first request.
template <class Source, class Index>
class AutoIncMapper : public AutoMapper<Source, Index> {
public:
  void clear() override {
    AutoMapper<Source, Index>::clear();
    index = 0;
  }

protected:
  Index nextIndex() override { return static_cast<Index>(index++); }

private:
  uint32_t index = 0;
};

// Every new source is a new variable of the SAT solver.
template <class Source>
class SolverVarMapper : public AutoMapper<Source, int> {
public:
  explicit SolverVarMapper(Solver* solver0) : solver(solver0) {}

protected:
  int nextIndex() override { return solver->newVar(true, true); }

private:
  Solver* solver;  // not owned
};
