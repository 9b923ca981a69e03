// Reader of output_grammar.txt, the grammar of hylra's standard output that
// the regression runner reads too: every line has a one-letter code, and
// the codes of a run must form the loop (or file) pattern.
#pragma once

#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testhelpers {

class OutputGrammar {
public:
  explicit OutputGrammar(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string number, loopPattern;
    for (std::string raw; std::getline(in, raw);) {
      if (raw.empty() || raw[0] == '#') continue;
      const std::size_t space = raw.find(' ');
      const std::string kind = raw.substr(0, space), rest = space == std::string::npos ? "" : raw.substr(space + 1);
      if (kind == "number") {
        number = rest;
      } else if (kind == "line") {
        lines.emplace_back(rest[0], std::regex(replaced(rest.substr(2), "{NUM}", number)));
      } else if (kind == "loop") {
        loopPattern = rest;
      } else if (kind == "file") {
        file = std::regex(replaced(rest, "{LOOP}", loopPattern));
      }
    }
    loop = std::regex(loopPattern);
  }

  // The code of a line; '?' for a line of no kind.
  char code(const std::string& line) const {
    for (const auto& l : lines)
      if (std::regex_match(line, l.second)) return l.first;
    return '?';
  }
  std::string codes(const std::vector<std::string>& text) const {
    std::string out;
    for (const std::string& line : text) out += code(line);
    return out;
  }
  // Codes of the lines of one SMT loop / of one benchmark file.
  bool isLoop(const std::string& codes) const { return std::regex_match(codes, loop); }
  bool isFile(const std::string& codes) const { return std::regex_match(codes, file); }

private:
  static std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  }

  std::vector<std::pair<char, std::regex>> lines;
  std::regex loop, file;
};

}  // namespace testhelpers
