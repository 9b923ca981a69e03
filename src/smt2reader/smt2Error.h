// The error every part of the SMT-LIB 2 front end reports: a message and the
// position of the offending text. The interpreter answers it with
// (error "line L column C: message").
#pragma once

#include <stdexcept>
#include <string>

class Smt2Error : public std::runtime_error {
public:
  Smt2Error(unsigned line, unsigned column, const std::string& message)
      : std::runtime_error(message), errorLine(line), errorColumn(column) {}
  unsigned line() const { return errorLine; }
  unsigned column() const { return errorColumn; }

private:
  unsigned errorLine;
  unsigned errorColumn;
};
