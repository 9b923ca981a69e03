// Sparse tableau operations: adding rows, cross-linked entry insertion and
// removal, the pivot that eliminates the entering variable column-wise, and
// the check of the tableau's invariants.
#include "theory/tableau.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "support/internalError.h"

TVar Tableau::addVariable() {
  const TVar x = cols.nextIndex();
  cols.emplace_back();
  basicRow.push_back(RowId::none());
  where.push_back(RowPos::none());
  return x;
}

FastRational Tableau::coefficient(RowId r, TVar x) const {
  for (const RowEntry& e : rows[r])
    if (e.var == x) return e.coeff;
  return FastRational(0);
}

void Tableau::appendEntry(RowId r, TVar x, FastRational c) {
  Row& row = rows[r];
  Column& col = cols[x];
  row.push_back(RowEntry{x, static_cast<unsigned>(col.size()), std::move(c)});
  col.push_back(ColEntry{r, RowPos{row.size() - 1}});
}

void Tableau::removeFromRow(RowId r, RowPos pos) {
  Row& row = rows[r];
  if (pos.id + 1 != row.size()) {
    row[pos] = std::move(row.back());
    cols[row[pos].var][row[pos].colPos].rowPos = pos;
  }
  row.pop_back();
}

void Tableau::removeEntry(RowId r, RowPos pos) {
  const Row& row = rows[r];
  // Out of the column: the last column entry takes its place.
  Column& col = cols[row[pos].var];
  const unsigned cp = row[pos].colPos;
  if (cp + 1 != col.size()) {
    col[cp] = col.back();
    rows[col[cp].row][col[cp].rowPos].colPos = cp;
  }
  col.pop_back();
  removeFromRow(r, pos);
}

void Tableau::markSource(RowId src) {
  const Row& s = rows[src];
  for (RowPos k{0}; k.id < s.size(); ++k.id) where[s[k].var] = k;
  if (seen.size() < s.size()) seen.resize(s.size(), 0);
}

void Tableau::unmarkSource(RowId src) {
  for (const RowEntry& e : rows[src]) where[e.var] = RowPos::none();
}

void Tableau::addScaledRow(RowId r, const FastRational& c, RowId src) {
  // Each call has its own stamp in `seen`; on wrap-around the old stamps go.
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 1;
  }
  const Row& s = rows[src];
  Row& dst = rows[r];
  const IndexedVector<TVar, RowPos>& at = where;
  // Entries of r that src mentions are updated in place. Walking backwards,
  // an entry removed is replaced by one already visited.
  for (unsigned i = dst.size(); i-- > 0;) {
    RowEntry& e = dst[RowPos{i}];
    const RowPos k = at[e.var];
    if (!k.valid()) continue;
    seen[k.id] = stamp;
    e.coeff.addProduct(c, s[k].coeff);
    if (e.coeff.isZero()) removeEntry(r, RowPos{i});
  }
  // The rest of src fills in.
  for (RowPos k{0}; k.id < s.size(); ++k.id)
    if (seen[k.id] != stamp) appendEntry(r, s[k].var, c * s[k].coeff);
}

void Tableau::addRow(TVar b, const Definition& def) {
  assert(!basicRow[b].valid() && cols[b].empty());
  const RowId r = rows.nextIndex();
  rows.emplace_back();
  rowBasic.push_back(b);
  basicRow[b] = r;
  // Non-basic terms first, merged by variable; then the rows of basic ones.
  Definition basicTerms;
  for (const auto& t : def) {
    if (t.second.isZero()) continue;
    if (basicRow[t.first].valid()) {
      basicTerms.push_back(t);
      continue;
    }
    const RowPos p = where[t.first];
    if (!p.valid()) {
      appendEntry(r, t.first, t.second);
      where[t.first] = RowPos{rows[r].size() - 1};
    } else {
      rows[r][p].coeff += t.second;
    }
  }
  for (const RowEntry& e : rows[r]) where[e.var] = RowPos::none();
  for (RowPos i{0}; i.id < rows[r].size();) {
    if (rows[r][i].coeff.isZero())
      removeEntry(r, i);
    else
      ++i.id;
  }
  for (const auto& t : basicTerms) {
    const RowId src = basicRow[t.first];
    markSource(src);
    addScaledRow(r, t.second, src);
    unmarkSource(src);
  }
}

void Tableau::removeRow(RowId r) {
  // Out of their columns: the last column entry takes each one's place.
  for (const RowEntry& e : rows[r]) {
    Column& col = cols[e.var];
    if (e.colPos + 1 != col.size()) {
      col[e.colPos] = col.back();
      rows[col[e.colPos].row][col[e.colPos].rowPos].colPos = e.colPos;
    }
    col.pop_back();
  }
  basicRow[rowBasic[r]] = RowId::none();
  const RowId last{rows.size() - 1};
  if (r != last) {
    rows[r] = std::move(rows[last]);
    rowBasic[r] = rowBasic[last];
    basicRow[rowBasic[r]] = r;
    for (const RowEntry& e : rows[r]) cols[e.var][e.colPos].row = r;
  }
  rows.pop_back();
  rowBasic.pop_back();
}

void Tableau::pivot(RowId r, TVar x) {
  RowPos px = RowPos::none();
  for (RowPos i{0}; i.id < rows[r].size(); ++i.id)
    if (rows[r][i].var == x) px = i;
  assert(px.valid());
  pivotAt(r, px);
}

void Tableau::pivotAt(RowId r, RowPos px) {
  const TVar b = rowBasic[r];
  const TVar x = rows[r][px].var;
  // Solve row r for x: x = (1/a) b - sum (a_j / a) x_j.
  const FastRational inverse = rows[r][px].coeff.inverse();
  removeEntry(r, px);
  const FastRational minusInverse = -inverse;
  for (RowEntry& e : rows[r]) e.coeff *= minusInverse;
  basicRow[b] = RowId::none();
  appendEntry(r, b, inverse);
  rowBasic[r] = x;
  basicRow[x] = r;

  // Every other row that mentions x: replace x by its new row. Row r does
  // not mention x, so the column of x changes only as its entries leave their
  // rows, and it is emptied at the end instead of one entry at a time.
  markSource(r);
  for (const ColEntry& ce : cols[x]) {
    const RowId s = ce.row;
    FastRational c = std::move(rows[s][ce.rowPos].coeff);
    removeFromRow(s, ce.rowPos);
    addScaledRow(s, c, r);
  }
  unmarkSource(r);
  cols[x].clear();
}

void Tableau::checkInvariants() const {
  auto fail = [](const std::string& what) { internalError("tableau: " + what); };
  auto entry = [](unsigned k, const char* of, unsigned i) {
    return "entry " + std::to_string(k) + " of " + of + " " + std::to_string(i);
  };
  if (rowBasic.size() != rows.size() || basicRow.size() != cols.size() || where.size() != cols.size())
    fail("index vectors of different sizes");
  for (RowId r{0}; r.id < rows.size(); ++r.id) {
    const TVar b = rowBasic[r];
    if (b.id >= cols.size() || basicRow[b] != r)
      fail("row " + std::to_string(r.id) + " and its basic variable disagree");
    for (RowPos i{0}; i.id < rows[r].size(); ++i.id) {
      const RowEntry& e = rows[r][i];
      if (e.var.id >= cols.size() || e.coeff.isZero() || basicRow[e.var].valid())
        fail(entry(i.id, "row", r.id) + " is zero or on a basic variable");
      if (e.colPos >= cols[e.var].size()) fail(entry(i.id, "row", r.id) + " points past its column");
      const ColEntry& ce = cols[e.var][e.colPos];
      if (ce.row != r || ce.rowPos != i) fail(entry(i.id, "row", r.id) + " and its column entry disagree");
    }
  }
  for (TVar x{0}; x.id < cols.size(); ++x.id) {
    if (basicRow[x].valid() && (basicRow[x].id >= rows.size() || rowBasic[basicRow[x]] != x))
      fail("basic variable " + std::to_string(x.id) + " and its row disagree");
    if (where[x].valid()) fail("scratch position of variable " + std::to_string(x.id) + " left set");
    for (unsigned k = 0; k < cols[x].size(); ++k) {
      const ColEntry& ce = cols[x][k];
      if (ce.row.id >= rows.size() || ce.rowPos.id >= rows[ce.row].size())
        fail(entry(k, "column", x.id) + " points past the rows");
      if (rows[ce.row][ce.rowPos].var != x || rows[ce.row][ce.rowPos].colPos != k)
        fail(entry(k, "column", x.id) + " and its row entry disagree");
    }
  }
}
