// The atom behind every solver variable: a propositional variable (named after
// a benchmark variable, or anonymous for the encoding's auxiliary variables) or
// a normalised linear constraint. Propositions are keys of the compiler's
// proposition map, so they carry their hash, computed once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "linear/constraints.h"

class Proposition {
public:
  enum Kind { PROPOSITIONAL = 0, LINEAR = 1 };

  Proposition(const std::string& name0, bool isBasicProposition0);
  explicit Proposition(const LinearConstraint& ct);
  Proposition(const Proposition& prop);
  Proposition(Proposition&& prop) noexcept;
  Proposition& operator=(const Proposition&) = delete;
  Proposition& operator=(Proposition&&) = delete;
  ~Proposition();

  Kind getKind() const { return kind; }
  bool isBasic() const { return kind == PROPOSITIONAL && payload.prop.isBasicProposition; }
  const std::string& getPropositionName() const { return *payload.prop.name; }
  const LinearConstraint& getLinearConstraint() const { return *payload.lin.linearConstraint; }
  unsigned getSimplexVariable() const { return payload.lin.simplexVariable; }
  void setSimplexVariable(unsigned variable) { payload.lin.simplexVariable = variable; }
  size_t hash() const { return hashV; }

  bool operator==(const Proposition& other) const;
  bool operator!=(const Proposition& other) const { return !(*this == other); }

private:
  struct Linear {
    LinearConstraint* linearConstraint;  // owned
    unsigned simplexVariable;            // set by FormulaCompiler::collectForms
  };
  struct Propositional {
    bool isBasicProposition;  // a benchmark variable, identified by its name
    std::string* name;        // owned
  };
  union Payload {
    Linear lin;
    Propositional prop;
  };

  size_t hashV;
  Kind kind;
  Payload payload;
};

namespace std {
template <>
struct hash<Proposition> {
  size_t operator()(const Proposition& p) const { return p.hash(); }
};
}  // namespace std
