// Basic types of the SAT solver: variables, literals, three-valued
// booleans and the clause record.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <stdexcept>

#include "sat/Vec.h"

//=============================================================================
// Variables and literals

// A variable is an int numbered densely from 0; -1 means "no variable".
typedef int Var;
constexpr Var var_Undef = -1;

// A literal is 2 * variable + sign, where sign 1 is the negated literal.
// Comparing codes puts the two literals of a variable next to each other,
// the positive one first.
class Lit {
public:
  int x;

  constexpr Lit() : x(-2) {}  // lit_Undef
  explicit constexpr Lit(Var v, bool sign = false) : x(v + v + static_cast<int>(sign)) {}

  constexpr bool operator==(Lit p) const { return x == p.x; }
  constexpr bool operator!=(Lit p) const { return x != p.x; }
  constexpr bool operator<(Lit p) const { return x < p.x; }
};

inline constexpr Lit mkLit(Var v, bool sign = false) { return Lit(v, sign); }
inline constexpr Lit operator~(Lit p) {
  Lit q;
  q.x = p.x ^ 1;
  return q;
}
inline constexpr bool sign(Lit p) { return (p.x & 1) != 0; }
inline constexpr Var var(Lit p) { return p.x >> 1; }
inline constexpr int toInt(Lit p) { return p.x; }
inline constexpr Lit toLit(int code) {
  Lit p;
  p.x = code;
  return p;
}

constexpr Lit lit_Undef = toLit(-2);  // no literal
constexpr Lit lit_Error = toLit(-1);

//=============================================================================
// Three-valued booleans

class lbool;
constexpr lbool toLbool(int v);

// l_True = 1, l_False = -1, l_Undef = 0.
class lbool {
  signed char value;

  struct Raw {};
  constexpr lbool(int v, Raw) : value(static_cast<signed char>(v)) {}
  friend constexpr lbool toLbool(int v);

public:
  constexpr lbool() : value(0) {}
  constexpr lbool(bool b) : value(b ? 1 : -1) {}

  constexpr int toInt() const { return value; }
  constexpr bool operator==(lbool b) const { return value == b.value; }
  constexpr bool operator!=(lbool b) const { return value != b.value; }
  // Negates a defined value when b is set; l_Undef stays l_Undef.
  constexpr lbool operator^(bool b) const { return b ? lbool(-value, Raw()) : *this; }
};

constexpr lbool toLbool(int v) { return lbool(v, lbool::Raw()); }

constexpr lbool l_True = toLbool(1);
constexpr lbool l_False = toLbool(-1);
constexpr lbool l_Undef = toLbool(0);

//=============================================================================
// Text forms: a literal prints as "#3" or "!#3", an lbool as "true",
// "false" or "undef".

inline std::ostream& operator<<(std::ostream& out, Lit p) { return out << (sign(p) ? "!#" : "#") << var(p); }

inline const char* lboolText(lbool b) {
  if (b == l_True) return "true";
  if (b == l_False) return "false";
  return "undef";
}

inline std::ostream& operator<<(std::ostream& out, lbool b) { return out << lboolText(b); }

//=============================================================================
// Clauses

class Clause;

// Allocates a clause holding the literals of ps in order (ps is any
// array with size() and operator[] giving Lit). Throws std::bad_alloc when
// no memory is left and std::length_error for more than Clause::max_size
// literals.
template <class V>
Clause* Clause_new(const V& ps, bool learnt = false);

// A clause is one allocation: two 32-bit header words followed by its
// literals. size_etc holds the learnt flag (bit 0), a two-bit mark
// (bits 1-2) and the size (bits 3-31). extra holds the activity of a
// learnt clause or the abstraction (a 32-bit set of variables) of a
// problem clause. Positions 0 and 1 are the watched literals.
class Clause {
  uint32_t size_etc;
  union {
    float act;
    uint32_t abst;
  } extra;

  Lit* lits() { return reinterpret_cast<Lit*>(this + 1); }
  const Lit* lits() const { return reinterpret_cast<const Lit*>(this + 1); }

  Clause(int size, bool learnt) : size_etc((static_cast<uint32_t>(size) << 3) | static_cast<uint32_t>(learnt)) {
    extra.abst = 0;
  }

  template <class V>
  friend Clause* Clause_new(const V& ps, bool learnt);

public:
  // Largest number of literals that fits the 29-bit size field.
  static constexpr int max_size = (1 << 29) - 1;

  void calcAbstraction() {
    uint32_t abstraction = 0;
    for (int i = 0; i < size(); i++) abstraction |= 1u << (var(lits()[i]) & 31);
    extra.abst = abstraction;
  }

  int size() const { return static_cast<int>(size_etc >> 3); }
  bool learnt() const { return (size_etc & 1) != 0; }
  uint32_t mark() const { return (size_etc >> 1) & 3; }
  void mark(uint32_t m) { size_etc = (size_etc & ~6u) | ((m & 3) << 1); }
  const Lit& last() const { return lits()[size() - 1]; }

  Lit& operator[](int i) {
    assert(i >= 0 && i < size());
    return lits()[i];
  }
  Lit operator[](int i) const {
    assert(i >= 0 && i < size());
    return lits()[i];
  }
  Lit* begin() { return lits(); }
  Lit* end() { return lits() + size(); }
  const Lit* begin() const { return lits(); }
  const Lit* end() const { return lits() + size(); }

  float& activity() { return extra.act; }
  float activity() const { return extra.act; }
  uint32_t abstraction() const { return extra.abst; }
};

static_assert(sizeof(Clause) == 8, "clause header is two 32-bit words");
static_assert(sizeof(Lit) == 4, "literals are stored as 32-bit codes");

// Releases a clause made by Clause_new.
inline void Clause_free(Clause* c) { std::free(static_cast<void*>(c)); }

template <class V>
Clause* Clause_new(const V& ps, bool learnt) {
  const int n = ps.size();
  if (n < 0 || n > Clause::max_size) throw std::length_error("clause too long");
  void* mem = std::malloc(sizeof(Clause) + sizeof(Lit) * static_cast<size_t>(n));
  if (mem == nullptr) throw std::bad_alloc();
  Clause* c = new (mem) Clause(n, learnt);
  Lit* lits = c->lits();
  for (int i = 0; i < n; i++) new (&lits[i]) Lit(ps[i]);
  if (learnt)
    c->extra.act = 0;
  else
    c->calcAbstraction();
  return c;
}
