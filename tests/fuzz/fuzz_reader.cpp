// libFuzzer target over the benchmark reader: lexer, parser and printing.
//
// Each input is read as one benchmark. The reader ends the process on a
// syntax error (status 1) or an input failure (status 2); here the call to
// exit is redirected at link time (-Wl,--wrap=exit) to __wrap_exit, which,
// while the reader runs, throws instead, so the fuzzer goes on with the next
// input. Nothing in the reader changes. A benchmark that reads without error
// is printed, read again and printed again: the two printings must be equal
// (the printed form reads back into the same tree), and the second reading
// must not fail.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "reader/smtlib_parser.h"

namespace {

struct ExitCalled {
  int status;
};

bool insideReader = false;  // exit throws ExitCalled while this is set

}  // namespace

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (insideReader) throw ExitCalled{status};
  __real_exit(status);
}

namespace {

// Reads `text` as one benchmark into `parser`; false when the reader gave up.
bool readBenchmark(const std::string& text, smtlib_parser& parser) {
  // The scanner reads the file descriptor behind smtlib_in, so the text goes
  // into an anonymous in-memory file rather than a stdio memory stream.
  const int fd = memfd_create("fuzz-input", 0);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  FILE* input = fdopen(fd, "r");
  if (!input) std::abort();
  smtlib_in = input;
  smtlib_restart(input);
  smtlib_lineno = 1;
  bool ok = true;
  insideReader = true;
  try {
    parser.parse_benchmark();
  } catch (const ExitCalled&) {
    ok = false;
  }
  insideReader = false;
  std::fclose(input);
  return ok;
}

std::string printBenchmark(const smtlib_parser& parser) {
  static const char* const statusName[] = {"sat", "unsat", "unknown"};
  std::ostringstream o;
  o << "(benchmark printed\n:status " << statusName[parser.status] << "\n";
  for (const auto& a : parser.assumptions) {
    o << ":assumption ";
    a->print(o);
    o << "\n";
  }
  if (parser.formula) {
    o << ":formula ";
    parser.formula->print(o);
    o << "\n";
  }
  o << ")\n";
  return o.str();
}

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "fuzz_reader: %s\n--- first\n%s--- second\n%s", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string first;
  {
    smtlib_parser parser;
    if (!readBenchmark(text, parser)) return 0;
    first = printBenchmark(parser);
  }
  smtlib_parser again;
  if (!readBenchmark(first, again)) fail("the printed benchmark does not read back", first, "");
  const std::string second = printBenchmark(again);
  if (first != second) fail("printing is not stable under reading", first, second);
  return 0;
}
