#include "smt2/guardedValues.h"

#include <algorithm>
#include <sstream>

std::vector<GuardedValues::Row> GuardedValues::add(const std::vector<Fact>& facts) {
  std::vector<Row> rows;
  for (const Fact& f : facts) {
    if (f.guard.empty() || f.guard.size() > kMaxVars || f.d.monomials.empty()) continue;
    std::vector<Lit> guard = f.guard;
    std::sort(guard.begin(), guard.end(), [](Lit a, Lit b) { return var(a) < var(b); });
    bool repeated = false;
    for (std::size_t i = 1; i < guard.size(); ++i) repeated |= var(guard[i]) == var(guard[i - 1]);
    if (repeated) continue;  // a literal twice, or a guard that never holds
    // guard => form = value, with form's leading coefficient 1.
    const FastRational lead = f.d.monomials[0].second;
    LinearTerm form;
    form.monomials = f.d.monomials;
    for (auto& m : form.monomials) m.second /= lead;
    const FastRational value = -f.d.constant / lead;
    std::ostringstream key;
    std::uint32_t pattern = 0;
    for (std::size_t i = 0; i < guard.size(); ++i) {
      key << var(guard[i]) << ',';
      if (!sign(guard[i])) pattern |= std::uint32_t(1) << i;
    }
    key << '|';
    for (const auto& m : form.monomials) key << m.first << ':' << m.second << ' ';
    Family& family = families[key.str()];
    if (family.vars.empty()) {
      for (Lit p : guard) family.vars.push_back(var(p));
      family.form = form;
    }
    if (family.finished) continue;
    auto known = family.values.find(pattern);
    if (known != family.values.end()) {
      // The same pattern again: with the same value it adds nothing; with
      // another, the pattern cannot hold, and no row stands for the family.
      if (!(known->second == value)) {
        family.finished = true;
        family.values.clear();
      }
      continue;
    }
    family.values.emplace(pattern, value);
    const std::size_t k = family.vars.size();
    if (family.values.size() < (std::size_t(1) << k)) continue;
    family.finished = true;
    // Complete: c_0 is the value with every variable false, c_i the change
    // when v_i alone is true; every pattern must agree.
    Row row;
    row.form = family.form;
    row.constant = family.values.at(0);
    for (std::size_t i = 0; i < k; ++i)
      row.coefficients.emplace_back(family.vars[i], family.values.at(std::uint32_t(1) << i) - row.constant);
    bool affine = true;
    for (const auto& v : family.values) {
      FastRational sum = row.constant;
      for (std::size_t i = 0; i < k; ++i)
        if (v.first >> i & 1) sum += row.coefficients[i].second;
      if (!(sum == v.second)) {
        affine = false;
        break;
      }
    }
    family.values.clear();
    if (affine) rows.push_back(std::move(row));
  }
  return rows;
}
