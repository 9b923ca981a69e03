// A linear real term as the front end builds it: a sparse sum of numeric
// variables (indices of the compiler's numeric variables) with exact
// coefficients, plus a constant. It does not depend on how many variables
// exist, so it stays valid while a script declares more; the compiler's
// linear forms are made from it only when an atom is created.
#pragma once

#include <utility>
#include <vector>

#include "numbers/fastRationals.h"

struct LinearTerm {
  std::vector<std::pair<unsigned, FastRational>> monomials;  // by increasing variable, no zero coefficient
  FastRational constant;

  static LinearTerm variable(unsigned v) {
    LinearTerm t;
    t.monomials.emplace_back(v, FastRational(1));
    return t;
  }
  static LinearTerm number(const FastRational& c) {
    LinearTerm t;
    t.constant = c;
    return t;
  }
  bool isConstant() const { return monomials.empty(); }

  void scale(const FastRational& k) {
    if (k.isZero()) {
      monomials.clear();
      constant = FastRational(0);
      return;
    }
    for (auto& m : monomials) m.second *= k;
    constant *= k;
  }

  // this += k * other
  void addScaled(const LinearTerm& other, const FastRational& k) {
    if (k.isZero()) return;
    constant += other.constant * k;
    if (other.monomials.empty()) return;
    std::vector<std::pair<unsigned, FastRational>> sum;
    sum.reserve(monomials.size() + other.monomials.size());
    auto a = monomials.begin(), ae = monomials.end();
    auto b = other.monomials.begin(), be = other.monomials.end();
    while (a != ae || b != be) {
      if (b == be || (a != ae && a->first < b->first)) {
        sum.push_back(std::move(*a++));
      } else if (a == ae || b->first < a->first) {
        sum.emplace_back(b->first, b->second * k);
        ++b;
      } else {
        FastRational c = a->second + b->second * k;
        if (!c.isZero()) sum.emplace_back(a->first, std::move(c));
        ++a;
        ++b;
      }
    }
    monomials.swap(sum);
  }

  bool operator==(const LinearTerm& o) const { return constant == o.constant && monomials == o.monomials; }
};
