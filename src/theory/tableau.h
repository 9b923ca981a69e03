// The sparse tableau of the online simplex: one row per basic variable,
// x_b = sum of a_j * x_j over non-basic variables x_j, and for every
// non-basic variable the list of rows that mention it. Row and column
// entries point at each other, so an entry is added or removed in constant
// time; a pivot touches only the rows of the entering variable's column.
// Variables, rows and positions in a row have their own index types
// (theory/indices.h).
#pragma once

#include <cstdint>
#include <vector>

#include "numbers/fastRationals.h"
#include "theory/indices.h"

class Tableau {
public:
  struct RowEntry {
    TVar var;         // a non-basic variable
    unsigned colPos;  // position of the matching entry in the column of var
    FastRational coeff;
  };
  struct ColEntry {
    RowId row;      // a row that mentions the variable
    RowPos rowPos;  // position of the matching entry in that row
  };
  typedef IndexedVector<RowPos, RowEntry> Row;
  typedef std::vector<ColEntry> Column;
  typedef std::vector<std::pair<TVar, FastRational>> Definition;

  // A new non-basic variable, in no row.
  TVar addVariable();
  unsigned numVariables() const { return cols.size(); }
  unsigned numRows() const { return rows.size(); }

  // Makes variable b (new, in no row) basic with the row sum of def: def may
  // mention basic variables, whose rows are substituted. Zero sums are dropped.
  void addRow(TVar b, const Definition& def);

  bool isBasic(TVar x) const { return basicRow[x].valid(); }
  RowId rowOf(TVar x) const { return basicRow[x]; }  // none when x is non-basic
  TVar basicOf(RowId r) const { return rowBasic[r]; }
  const Row& row(RowId r) const { return rows[r]; }
  const Column& column(TVar x) const { return cols[x]; }
  // The coefficient of non-basic x in row r (zero when absent).
  FastRational coefficient(RowId r, TVar x) const;

  // Deletes row r: its basic variable becomes non-basic and is in no row or
  // column any more. The last row takes r's index.
  void removeRow(RowId r);

  // Exchanges the basic variable of row r with non-basic x, which must have
  // a non-zero coefficient in r: x becomes basic in r, the old basic variable
  // non-basic, and x is eliminated from every other row.
  void pivot(RowId r, TVar x);
  // The same for the non-basic variable at position pos of row r.
  void pivotAt(RowId r, RowPos pos);

  // Ends the process through internalError, naming the first violation,
  // unless: rows and basic variables correspond one to one, no row mentions
  // a basic variable or a zero coefficient, and every row entry and the
  // matching column entry point at each other.
  void checkInvariants() const;

private:
  void appendEntry(RowId r, TVar x, FastRational c);
  void removeEntry(RowId r, RowPos pos);
  // Takes the entry out of its row only; its column entry is left stale, for
  // a caller that empties the whole column.
  void removeFromRow(RowId r, RowPos pos);
  // where[] holds the positions of src's variables in src while src is the
  // source of addScaledRow calls.
  void markSource(RowId src);
  void unmarkSource(RowId src);
  // rows[r] += c * rows[src], src marked; src must not mention a variable
  // that r drops, nor be r.
  void addScaledRow(RowId r, const FastRational& c, RowId src);

  IndexedVector<RowId, Row> rows;
  IndexedVector<TVar, Column> cols;
  IndexedVector<RowId, TVar> rowBasic;  // the basic variable of each row
  IndexedVector<TVar, RowId> basicRow;  // the row of each basic variable; none when non-basic
  IndexedVector<TVar, RowPos> where;    // scratch: position in the row being added or marked, none if absent
  std::vector<unsigned> seen;           // scratch of addScaledRow: stamp of each source position met
  unsigned stamp = 0;
};
