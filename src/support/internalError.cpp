// The fatal internal-error exit shared by every subsystem.
#include "support/internalError.h"

#include <cstdlib>
#include <iostream>

void internalError(const std::string& what) {
  std::cout.flush();
  std::cerr << "internal error: " << what << std::endl;
  std::abort();
}
