// libFuzzer target over the SMT-LIB 2 reader alone: each input is read to its
// end as a script would be (a syntax error is reported and reading goes on
// at the next command). Every expression read must print as text that reads
// back into one expression printing the same, and a copy into another pool
// must print the same too; every error must point into the input. A
// disagreement aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Error.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The one expression that `text` holds, printed; aborts when it holds
// anything else.
std::string readBack(const std::string& text) {
  Smt2Scanner scanner(text);
  SExprReader reader(scanner);
  SExprPool pool;
  SRef r = 0;
  bool read = false;
  try {
    read = reader.read(pool, r);
  } catch (const Smt2Error&) {
    std::abort();
  }
  require(read);
  const std::string printed = pool.toString(r);
  SRef more;
  require(!reader.read(pool, more));
  return printed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  unsigned lines = 1;
  for (char c : text) lines += c == '\n';
  Smt2Scanner scanner(text);
  SExprReader reader(scanner);
  SExprPool pool, copies;
  for (;;) {
    pool.clear();
    try {
      SRef r;
      if (!reader.read(pool, r)) break;
      const std::string printed = pool.toString(r);
      require(readBack(printed) == printed);
      require(copies.toString(copies.copy(pool, r)) == printed);
    } catch (const Smt2Error& e) {
      require(e.line() >= 1 && e.line() <= lines && e.column() >= 1);
    }
  }
  require(!reader.inputFailed());
  return 0;
}
