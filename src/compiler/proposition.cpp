// Propositions: construction, copying and comparison of the two kinds
// (named propositions and linear constraints), each with its hash computed once.
#include "compiler/proposition.h"

#include "support/hash.h"

// The basic flag stays out of the hash, matching operator==, which ignores it too.
Proposition::Proposition(const std::string& name0, bool isBasicProposition0)
    : hashV(djb2(PROPOSITIONAL, std::hash<std::string>()(name0))), kind(PROPOSITIONAL) {
  payload.prop.isBasicProposition = isBasicProposition0;
  payload.prop.name = new std::string(name0);
}

Proposition::Proposition(const LinearConstraint& ct) : hashV(djb2(LINEAR, ct.hash())), kind(LINEAR) {
  payload.lin.linearConstraint = new LinearConstraint(ct);
  // Only a placeholder until FormulaCompiler::collectForms assigns the real index, which solve
  // does before it reads any.
  payload.lin.simplexVariable = 0;
}

// The copy must be deep: each object deletes its own payload, so a shared pointer would be freed
// twice.
Proposition::Proposition(const Proposition& p) : hashV(p.hashV), kind(p.kind) {
  if (kind == LINEAR) {
    payload.lin.linearConstraint = new LinearConstraint(*p.payload.lin.linearConstraint);
    payload.lin.simplexVariable = p.payload.lin.simplexVariable;
  } else {
    payload.prop.isBasicProposition = p.payload.prop.isBasicProposition;
    payload.prop.name = new std::string(*p.payload.prop.name);
  }
}

// Takes over the pointer without allocating, so it can be noexcept, which lets a growing
// std::vector move elements instead of copying them. The source may then only be destroyed or
// asked for its kind, flag, index or hash, since its pointer is null.
Proposition::Proposition(Proposition&& p) noexcept : hashV(p.hashV), kind(p.kind), payload(p.payload) {
  // The moved-from object keeps its kind but owns nothing any more.
  if (kind == LINEAR)
    p.payload.lin.linearConstraint = nullptr;
  else
    p.payload.prop.name = nullptr;
}

Proposition::~Proposition() {
  // The kind tells which union member is live; after a move the pointer is null and delete does
  // nothing.
  if (kind == LINEAR)
    delete payload.lin.linearConstraint;
  else
    delete payload.prop.name;
}

bool Proposition::operator==(const Proposition& other) const {
  if (kind != other.kind) return false;
  if (kind == PROPOSITIONAL) return *payload.prop.name == *other.payload.prop.name;
  // The simplex variable is not compared, so setting it later leaves equality and hash unchanged.
  return *payload.lin.linearConstraint == *other.payload.lin.linearConstraint;
}
