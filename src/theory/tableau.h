// The sparse tableau of the online simplex: one row per basic variable,
// x_b = sum of a_j * x_j over non-basic variables x_j, and for every
// non-basic variable the list of rows that mention it. Row and column
// entries point at each other, so an entry is added or removed in constant
// time; a pivot touches only the rows of the entering variable's column.
#pragma once

#include <cstdint>
#include <vector>

#include "numbers/fastRationals.h"

class Tableau {
public:
  struct RowEntry {
    unsigned var;     // a non-basic variable
    unsigned colPos;  // position of the matching entry in the column of var
    FastRational coeff;
  };
  struct ColEntry {
    unsigned row;     // a row that mentions the variable
    unsigned rowPos;  // position of the matching entry in that row
  };
  typedef std::vector<RowEntry> Row;
  typedef std::vector<ColEntry> Column;
  static constexpr unsigned noRow = UINT32_MAX;

  // A new non-basic variable, in no row; returns its index.
  unsigned addVariable();
  unsigned numVariables() const { return static_cast<unsigned>(cols.size()); }
  unsigned numRows() const { return static_cast<unsigned>(rows.size()); }

  // Makes variable b (new, in no row) basic with the row sum of def: def may
  // mention basic variables, whose rows are substituted. Zero sums are dropped.
  void addRow(unsigned b, const std::vector<std::pair<unsigned, FastRational>>& def);

  bool isBasic(unsigned x) const { return basicRow[x] != noRow; }
  unsigned rowOf(unsigned x) const { return basicRow[x]; }
  unsigned basicOf(unsigned r) const { return rowBasic[r]; }
  const Row& row(unsigned r) const { return rows[r]; }
  const Column& column(unsigned x) const { return cols[x]; }
  // The coefficient of non-basic x in row r (zero when absent).
  FastRational coefficient(unsigned r, unsigned x) const;

  // Exchanges the basic variable of row r with non-basic x, which must have
  // a non-zero coefficient in r: x becomes basic in r, the old basic variable
  // non-basic, and x is eliminated from every other row.
  void pivot(unsigned r, unsigned x);
  // The same for the non-basic variable at position pos of row r.
  void pivotAt(unsigned r, unsigned pos);

  // Checks the cross links and that no row mentions a basic variable or a
  // zero coefficient; false on the first violation.
  bool wellFormed() const;

private:
  void appendEntry(unsigned r, unsigned x, const FastRational& c);
  void removeEntry(unsigned r, unsigned pos);
  // rows[r] += c * rows[src]; src must not mention a variable that r drops.
  void addScaledRow(unsigned r, const FastRational& c, unsigned src);

  std::vector<Row> rows;
  std::vector<Column> cols;
  std::vector<unsigned> rowBasic;     // by row
  std::vector<unsigned> basicRow;     // by variable; noRow when non-basic
  std::vector<unsigned> where;        // scratch of addScaledRow: position in the row, noRow if absent
  std::vector<ColEntry> pivotColumn;  // scratch of pivot
};
