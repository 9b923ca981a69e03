// Helpers shared by the number tests: text of a value and of its forms.

#pragma once

#include <sstream>
#include <string>

#include "helpers/text.h"
#include "numbers/fastRationals.h"

using testhelpers::text;

template <class T>
std::string details(const T& x) {
  std::ostringstream out;
  x.print_details(out);
  return out.str();
}

// The rational num/den read from decimal numerals of any size.
inline FastRational q(const char* num, const char* den = "1") {
  return FastRational(FastInteger(num)) / FastRational(FastInteger(den));
}
