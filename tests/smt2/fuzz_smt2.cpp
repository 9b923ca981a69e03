// libFuzzer target over the SMT-LIB 2 reader and interpreter: each input is
// run as a script read from standard input would be (errors are answered and
// the script goes on), with a time limit per check-sat. Every sat answer has
// its model checked against the assertions as written, so a wrong model is
// found as an abort. Inputs that would name output files are skipped.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "smt2/interpreter.h"
#include "smt2reader/sexpr.h"
#include "smt2reader/smt2Scanner.h"
#include "support/stackDepth.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
  int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("output-channel") != std::string::npos) return 0;
  NullBuffer buffer;
  std::ostream null(&buffer);
  Smt2Scanner scanner(text);
  SExprReader reader(scanner);
  Smt2Interpreter interpreter(null, null, EngineKind::Online, 1.0);
  interpreter.run(reader, false);
  return 0;
}
