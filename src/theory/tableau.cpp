// Sparse tableau operations: adding rows, cross-linked entry insertion and
// removal, and the pivot that eliminates the entering variable column-wise.
#include "theory/tableau.h"

#include <cassert>

unsigned Tableau::addVariable() {
  cols.emplace_back();
  basicRow.push_back(noRow);
  where.push_back(noRow);
  return static_cast<unsigned>(cols.size() - 1);
}

FastRational Tableau::coefficient(unsigned r, unsigned x) const {
  for (const RowEntry& e : rows[r])
    if (e.var == x) return e.coeff;
  return FastRational(0);
}

void Tableau::appendEntry(unsigned r, unsigned x, const FastRational& c) {
  Row& row = rows[r];
  Column& col = cols[x];
  row.push_back(RowEntry{x, static_cast<unsigned>(col.size()), c});
  col.push_back(ColEntry{r, static_cast<unsigned>(row.size() - 1)});
}

void Tableau::removeEntry(unsigned r, unsigned pos) {
  Row& row = rows[r];
  const unsigned x = row[pos].var;
  // Out of the column: the last column entry takes its place.
  Column& col = cols[x];
  const unsigned cp = row[pos].colPos;
  if (cp + 1 != col.size()) {
    col[cp] = col.back();
    rows[col[cp].row][col[cp].rowPos].colPos = cp;
  }
  col.pop_back();
  // Out of the row: likewise.
  if (pos + 1 != row.size()) {
    row[pos] = std::move(row.back());
    cols[row[pos].var][row[pos].colPos].rowPos = pos;
    if (where[row[pos].var] != noRow) where[row[pos].var] = pos;
  }
  row.pop_back();
}

void Tableau::addScaledRow(unsigned r, const FastRational& c, unsigned src) {
  for (unsigned i = 0; i < rows[r].size(); ++i) where[rows[r][i].var] = i;
  const Row& s = rows[src];
  for (unsigned k = 0; k < s.size(); ++k) {
    const unsigned x = s[k].var;
    const unsigned p = where[x];
    if (p == noRow) {
      appendEntry(r, x, c * s[k].coeff);
      where[x] = static_cast<unsigned>(rows[r].size() - 1);
    } else {
      FastRational& a = rows[r][p].coeff;
      a += c * s[k].coeff;
      if (a.isZero()) {
        where[x] = noRow;
        removeEntry(r, p);
      }
    }
  }
  for (const RowEntry& e : rows[r]) where[e.var] = noRow;
}

void Tableau::addRow(unsigned b, const std::vector<std::pair<unsigned, FastRational>>& def) {
  assert(basicRow[b] == noRow && cols[b].empty());
  const unsigned r = static_cast<unsigned>(rows.size());
  rows.emplace_back();
  rowBasic.push_back(b);
  basicRow[b] = r;
  // Non-basic terms first, merged by variable; then the rows of basic ones.
  std::vector<std::pair<unsigned, FastRational>> basicTerms;
  for (const auto& t : def) {
    if (t.second.isZero()) continue;
    if (basicRow[t.first] != noRow) {
      basicTerms.push_back(t);
      continue;
    }
    const unsigned p = where[t.first];
    if (p == noRow) {
      appendEntry(r, t.first, t.second);
      where[t.first] = static_cast<unsigned>(rows[r].size() - 1);
    } else {
      rows[r][p].coeff += t.second;
    }
  }
  for (const RowEntry& e : rows[r]) where[e.var] = noRow;
  for (unsigned i = 0; i < rows[r].size();) {
    if (rows[r][i].coeff.isZero())
      removeEntry(r, i);
    else
      ++i;
  }
  for (const auto& t : basicTerms) addScaledRow(r, t.second, basicRow[t.first]);
}

void Tableau::pivot(unsigned r, unsigned x) {
  unsigned px = noRow;
  for (unsigned i = 0; i < rows[r].size(); ++i)
    if (rows[r][i].var == x) px = i;
  assert(px != noRow);
  pivotAt(r, px);
}

void Tableau::pivotAt(unsigned r, unsigned px) {
  const unsigned b = rowBasic[r];
  const unsigned x = rows[r][px].var;
  // Solve row r for x: x = (1/a) b - sum (a_j / a) x_j.
  const FastRational inverse = rows[r][px].coeff.inverse();
  removeEntry(r, px);
  const FastRational minusInverse = -inverse;
  for (RowEntry& e : rows[r]) e.coeff *= minusInverse;
  basicRow[b] = noRow;
  appendEntry(r, b, inverse);
  rowBasic[r] = x;
  basicRow[x] = r;

  // Every other row that mentions x: replace x by its new row.
  pivotColumn = cols[x];
  for (const ColEntry& ce : pivotColumn) {
    const unsigned s = ce.row;
    const FastRational c = rows[s][ce.rowPos].coeff;
    removeEntry(s, ce.rowPos);
    addScaledRow(s, c, r);
  }
  assert(cols[x].empty());
}

bool Tableau::wellFormed() const {
  for (unsigned r = 0; r < rows.size(); ++r) {
    if (basicRow[rowBasic[r]] != r) return false;
    for (unsigned i = 0; i < rows[r].size(); ++i) {
      const RowEntry& e = rows[r][i];
      if (e.coeff.isZero() || basicRow[e.var] != noRow) return false;
      if (e.colPos >= cols[e.var].size()) return false;
      const ColEntry& ce = cols[e.var][e.colPos];
      if (ce.row != r || ce.rowPos != i) return false;
    }
  }
  for (unsigned x = 0; x < cols.size(); ++x) {
    for (unsigned k = 0; k < cols[x].size(); ++k) {
      const ColEntry& ce = cols[x][k];
      if (ce.row >= rows.size() || ce.rowPos >= rows[ce.row].size()) return false;
      if (rows[ce.row][ce.rowPos].var != x || rows[ce.row][ce.rowPos].colPos != k) return false;
    }
  }
  return true;
}
