// A product or quotient outside linear arithmetic, with the offending term's
// text for the diagnostic.
#pragma once

#include <string>

#include "linear/linearForm.h"

class NonlinearTerm : public NonlinearProduct {
public:
  explicit NonlinearTerm(std::string term) : message("non-linear term " + std::move(term)) {}
  const char* what() const noexcept override { return message.c_str(); }

private:
  std::string message;
};
