// An SMT-LIB 1 benchmark, as read by hylra's reader, written out as an
// SMT-LIB 2 script (declarations, one assertion per :assumption and one for
// the :formula, then check-sat), so that hylra-smt2 decides it with the
// front end of its scripts: definitions, known bounds, values chosen by
// Boolean cases and flattened nests, which hylra's compiler does not look for.
#pragma once

#include <iosfwd>

class smtlib_parser;

// Writes the script and returns true, or returns false (with part of a
// script written) when the benchmark divides by anything but a numeral
// other than 0: SMT-LIB 2 gives division by zero a value where hylra refuses
// it, so such benchmarks are left to hylra's compiler, which tells the two
// apart.
bool writeSmt1AsScript(const smtlib_parser& parser, std::ostream& out);
