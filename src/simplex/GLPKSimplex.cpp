// The floating-point twin on GLPK: the problem object, bounds, solving and
// reading the basis back. The only file of the project that sees GLPK.
#include "simplex/GLPKSimplex.h"

#include <glpk.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <limits>

#include "support/internalError.h"

namespace {

// GLPK must never write to the terminal: every line of its would mix with
// our own output. glp_term_out switches it off; the hook also swallows any
// text GLPK would still print.
int swallowTerminalOutput(void*, const char*) { return 1; }

void silenceGlpk() {
  glp_term_out(GLP_OFF);
  glp_term_hook(swallowTerminalOutput, nullptr);
}

// GLPK refuses (fatally) names longer than 255 characters or with control
// characters; names are only labels, so such names are simply not passed.
bool isGlpkName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (std::iscntrl(c)) return false;
  return true;
}

bool isInfinite(double x) { return std::isinf(x) || std::isnan(x); }

// A non-basic variable fixed by its bounds (GLP_NS) counts as at its lower bound.
variableType variableTypeOf(int status) {
  switch (status) {
    case GLP_BS:
      return BASIC;
    case GLP_NL:
      return LOWER;
    case GLP_NU:
      return UPPER;
    case GLP_NS:
      return LOWER;
    case GLP_NF:
    default:
      return ZERO;
  }
}

}  // namespace

GLPKSimplex::GLPKSimplex(const std::vector<std::string>& variableNames, unsigned nrTrueVariables0)
    : lp(nullptr),
      progressOut(&std::cout),
      nrAllVariables(static_cast<uint32_t>(variableNames.size())),
      nrTrueVariables(nrTrueVariables0) {
  if (nrTrueVariables > nrAllVariables) internalError("more true variables than variables");
  silenceGlpk();
  lp = glp_create_prob();
  if (nrTrueVariables > 0) glp_add_cols(lp, static_cast<int>(nrTrueVariables));
  if (nrAllVariables > nrTrueVariables) glp_add_rows(lp, static_cast<int>(nrAllVariables - nrTrueVariables));
  for (unsigned i = 0; i < nrTrueVariables; ++i) {
    if (isGlpkName(variableNames[i])) glp_set_col_name(lp, static_cast<int>(i + 1), variableNames[i].c_str());
    glp_set_col_bnds(lp, static_cast<int>(i + 1), GLP_FR, 0.0, 0.0);
  }
  for (unsigned i = nrTrueVariables; i < nrAllVariables; ++i)
    if (isGlpkName(variableNames[i]))
      glp_set_row_name(lp, static_cast<int>(i - nrTrueVariables + 1), variableNames[i].c_str());
}

GLPKSimplex::~GLPKSimplex() { glp_delete_prob(lp); }

void GLPKSimplex::assignBasic(unsigned var, const LinearForm<double>& form) {
  if (var < nrTrueVariables || var >= nrAllVariables) {
    usable = false;  // not a row of this problem
    return;
  }
  std::vector<int> indices(1, 0);  // GLPK arrays start at position 1
  std::vector<double> values(1, 0.0);
  for (auto it = form.begin(); it != form.end(); ++it) {
    const double c = *it;
    if (c == 0.0) continue;
    if (!std::isfinite(c) || it.index() >= nrTrueVariables) {
      usable = false;  // GLPK cannot represent this row faithfully
      return;
    }
    indices.push_back(static_cast<int>(it.index() + 1));
    values.push_back(c);
  }
  glp_set_mat_row(lp, static_cast<int>(var - nrTrueVariables + 1), static_cast<int>(indices.size() - 1), indices.data(),
                  values.data());
}

void GLPKSimplex::setBounds(unsigned i, double lb, double ub) {
  if (i >= nrAllVariables) return;
  const bool lowerInfinite = isInfinite(lb), upperInfinite = isInfinite(ub);
  int type;
  if (lowerInfinite && upperInfinite)
    type = GLP_FR;
  else if (lowerInfinite)
    type = GLP_UP;
  else if (upperInfinite)
    type = GLP_LO;
  else if (lb == ub)
    type = GLP_FX;
  else
    type = GLP_DB;
  if (lowerInfinite) lb = 0.0;
  if (upperInfinite) ub = 0.0;
  if (i < nrTrueVariables)
    glp_set_col_bnds(lp, static_cast<int>(i + 1), type, lb, ub);
  else
    glp_set_row_bnds(lp, static_cast<int>(i - nrTrueVariables + 1), type, lb, ub);
}

bool GLPKSimplex::check() {
  silenceGlpk();
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.meth = GLP_DUALP;
  // GLPK can cycle on rows whose coefficients differ by twenty orders of
  // magnitude and more; it then runs until stopped. A healthy solve takes
  // a few iterations per row and column, so a solve that needs far more is
  // abandoned and answered "unknown": the exact check decides alone.
  parameters.it_lim = iterationLimit();
  const int ret = glp_simplex(lp, &parameters);
  const int status = glp_get_status(lp);
  lastUsable = false;
  if (ret == 0 && status == GLP_NOFEAS) {
    lastUsable = true;
    *progressOut << "GLPK: unsat" << std::endl;
    return false;
  }
  if (ret == 0 && status == GLP_OPT) {
    lastUsable = true;
    *progressOut << "GLPK: sat" << std::endl;
    return true;
  }
  // No answer (bounds that cross after rounding, a singular or
  // ill-conditioned basis, a numerical failure): the exact check decides
  // alone. A basis GLPK could not factorise is replaced by the standard one
  // so that the next solve starts from a valid basis.
  if (ret == GLP_EBADB || ret == GLP_ESING || ret == GLP_ECOND || ret == GLP_EFAIL) glp_std_basis(lp);
  *progressOut << "GLPK: unknown" << std::endl;
  return false;
}

int GLPKSimplex::iterationLimit() const {
  const long limit = 20L * long(nrAllVariables) + 1000L;
  return int(std::min<long>(limit, std::numeric_limits<int>::max()));
}

std::vector<variableType> GLPKSimplex::variableTypes() const {
  std::vector<variableType> types(nrAllVariables, BASIC);
  for (unsigned i = 0; i < nrAllVariables; ++i) {
    const int status = i < nrTrueVariables ? glp_get_col_stat(lp, static_cast<int>(i + 1))
                                           : glp_get_row_stat(lp, static_cast<int>(i - nrTrueVariables + 1));
    types[i] = variableTypeOf(status);
  }
  return types;
}

void GLPKSimplex::printStatistics(std::ostream& out) const { out << std::endl; }

GLPKSimplex::Bounds GLPKSimplex::boundsOf(unsigned i) const {
  const bool column = i < nrTrueVariables;
  const int k = static_cast<int>(column ? i + 1 : i - nrTrueVariables + 1);
  const int type = column ? glp_get_col_type(lp, k) : glp_get_row_type(lp, k);
  Bounds b;
  b.lb = column ? glp_get_col_lb(lp, k) : glp_get_row_lb(lp, k);
  b.ub = column ? glp_get_col_ub(lp, k) : glp_get_row_ub(lp, k);
  switch (type) {
    case GLP_LO:
      b.kind = LOWER_ONLY;
      break;
    case GLP_UP:
      b.kind = UPPER_ONLY;
      break;
    case GLP_DB:
      b.kind = DOUBLE_BOUNDED;
      break;
    case GLP_FX:
      b.kind = FIXED;
      break;
    default:
      b.kind = FREE;
  }
  return b;
}

unsigned GLPKSimplex::glpkColumns() const { return static_cast<unsigned>(glp_get_num_cols(lp)); }

unsigned GLPKSimplex::glpkRows() const { return static_cast<unsigned>(glp_get_num_rows(lp)); }

std::string GLPKSimplex::glpkName(unsigned i) const {
  const char* name = i < nrTrueVariables ? glp_get_col_name(lp, static_cast<int>(i + 1))
                                         : glp_get_row_name(lp, static_cast<int>(i - nrTrueVariables + 1));
  return name ? name : "";
}

std::vector<std::pair<unsigned, double>> GLPKSimplex::glpkRow(unsigned var) const {
  std::vector<std::pair<unsigned, double>> entries;
  if (var < nrTrueVariables || var >= nrAllVariables) return entries;
  const int row = static_cast<int>(var - nrTrueVariables + 1);
  std::vector<int> indices(nrTrueVariables + 1);  // GLPK arrays start at position 1
  std::vector<double> values(nrTrueVariables + 1);
  const int n = glp_get_mat_row(lp, row, indices.data(), values.data());
  for (int k = 1; k <= n; ++k) entries.emplace_back(static_cast<unsigned>(indices[k] - 1), values[k]);
  std::sort(entries.begin(), entries.end());
  return entries;
}

int GLPKSimplex::iterationCount() const { return glp_get_it_cnt(lp); }

void releaseGlpkThreadState() { glp_free_env(); }
