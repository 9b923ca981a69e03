// The text a value prints as with operator<<, for comparing printed forms
// in tests.
#pragma once

#include <sstream>
#include <string>

namespace testhelpers {

template <class T>
std::string text(const T& x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

}  // namespace testhelpers
