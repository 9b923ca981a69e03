// Helpers shared by the reader, syntax and driver tests: temporary files,
// running a program with its output captured, and feeding text to the
// scanner.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/smtlib_lexer.h"

namespace testsupport {

// A directory under $TMPDIR (or /tmp) removed with its files at the end.
class TempDir {
public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hylra-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) std::abort();
    path = buffer.data();
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `content` to a file of that name in the directory; returns its path.
  std::string write(const std::string& name, const std::string& content) const {
    const std::string file = path + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file;
  }

  std::string path;
};

inline std::string readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int status;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` (no shell quoting needed beyond single
// quotes in names), capturing standard output and standard error.
inline RunResult run(const std::string& program, const std::vector<std::string>& arguments) {
  TempDir scratch;
  std::string command = "'" + program + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " >'" + scratch.path + "/out' 2>'" + scratch.path + "/err' </dev/null";
  const int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(scratch.path + "/out");
  result.err = readFile(scratch.path + "/err");
  return result;
}

// Points the scanner at a fresh temporary file holding `text`, from its
// first byte and line 1. The file stays open until the next call.
inline void scanText(const std::string& text) {
  static FILE* current = nullptr;
  if (current) std::fclose(current);
  current = std::tmpfile();
  if (!current) std::abort();
  std::fwrite(text.data(), 1, text.size(), current);
  std::rewind(current);
  smtlib_in = current;
  smtlib_restart(current);
  smtlib_reset_strings();
  smtlib_lineno = 1;
}

// Paths (relative to the collection) of the benchmarks that MANIFEST.tsv
// marks as accepted.
inline std::vector<std::string> acceptedBenchmarks(const std::string& collection) {
  std::ifstream manifest(collection + "/MANIFEST.tsv");
  std::vector<std::string> paths;
  std::string line;
  std::getline(manifest, line);  // header
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    if (fields.size() > 6 && fields[6] == "yes") paths.push_back(fields[0]);
  }
  return paths;
}

}  // namespace testsupport
