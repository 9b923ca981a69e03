// A small program on hylra's C++ interface: a feasible system, its exact
// model, then an infeasible extension and its unsat core.
#include <hylra/hylra.h>

#include <iostream>

int main() {
  hylra::Context ctx;
  hylra::Term x = ctx.real("x"), y = ctx.real("y");
  hylra::Solver s(ctx);
  s.add(x + 2 * y <= 3, "budget");
  s.add(x > hylra::Rational("1/3"), "xmin");
  if (s.check() != hylra::Result::Sat) return 1;
  hylra::Model m = s.model();
  std::cout << "sat x = " << m.value(x) << " y = " << m.value(y) << "\n";
  s.add(y >= 2, "ymin");
  std::cout << s.check() << " core:";
  for (const std::string& name : s.unsatCore()) std::cout << ' ' << name;
  std::cout << "\n";
  try {
    s.add(x * y >= 1);
  } catch (const hylra::Exception& e) {
    std::cout << "refused: " << e.what() << "\n";
  }
  return 0;
}
