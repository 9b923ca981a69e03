// The extension module _hylra of the Python package hylra: the C++ interface
// (<hylra/hylra.h>) with the conventions of z3's Python API. Python numbers
// (int, fractions.Fraction, decimal.Decimal, and float by its shortest
// decimal text, 0.1 being 1/10) become exact numerals; model values come
// back as fractions.Fraction or bool; hylra::Exception is hylra.HylraError.
// Optima that are no number come back as hylra.OptimumValue.
// hylra/__init__.py re-exports these names.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <sstream>

#include "hylra/hylra.h"

namespace py = pybind11;
using hylra::Rational;
using hylra::Term;

namespace {

// The context of the functions that take none (z3's main context).
hylra::Context& mainContext() {
  // Built on the first call and returned by every later one, so terms made by separate calls
  // without a context, such as Real('x') and Real('y'), end up in one context and can be combined.
  static hylra::Context* ctx = new hylra::Context();  // never destroyed: terms may outlive the interpreter's teardown
  return *ctx;
}

// A check lets other Python threads run only when its solver's context is
// a Context() of its own: the main context is every thread's, and a check
// reads the context's terms while it runs (a context belongs to one thread
// at a time). A check copies no handle, so the counts of handles, which are
// not atomic, change only while the GIL is held.
template <class Check>
hylra::Result checkOn(const hylra::Context& c, Check check) {
  if (c.contextData() == mainContext().contextData()) return check();
  py::gil_scoped_release unlocked;
  return check();
}

// The Python classes fractions.Fraction and decimal.Decimal, kept after the first import so that
// converting a number needs no module lookup.
struct PyModules {
  py::object fraction, decimal;
};

// Returns the cached classes, importing them on first use. The struct is held by a plain pointer
// and not freed: a static PyModules object would release its Python references at process exit,
// when the interpreter may already be gone.
PyModules& modules() {
  static PyModules* m = nullptr;
  if (!m) {
    m = new PyModules;
    m->fraction = py::module_::import("fractions").attr("Fraction");
    m->decimal = py::module_::import("decimal").attr("Decimal");
  }
  return *m;
}

// Expects the (numerator, denominator) pair that as_integer_ratio() returns. Going through decimal
// text keeps integers of any size exact: (1, 10) becomes Rational("1/10").
Rational fromRatio(const py::handle& ratio) {
  py::tuple t = ratio.cast<py::tuple>();
  return Rational(py::str(t[0]).cast<std::string>() + "/" + py::str(t[1]).cast<std::string>());
}

// A Python number as an exact rational; TypeError for anything else.
bool toRational(const py::handle& o, Rational& q) {
  // Must come before the integer test: Python's bool is a subclass of int, so PyLong_Check accepts
  // True and it would turn into the numeral 1.
  if (py::isinstance<py::bool_>(o)) return false;
  if (PyLong_Check(o.ptr())) {
    // An int outside the range of long long sets overflow to 1 or -1 without raising a Python
    // error. Such a value takes the slower way through its decimal text; 2**63, for instance, is
    // read from "9223372036854775808".
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o.ptr(), &overflow);
    q = overflow ? Rational(py::str(o).cast<std::string>()) : Rational(v);
    return true;
  }
  if (PyFloat_Check(o.ptr())) {
    const double d = PyFloat_AsDouble(o.ptr());
    // Infinities and NaN have no ratio. Testing here gives the caller a HylraError, where
    // as_integer_ratio() would raise a Python error of its own.
    if (!std::isfinite(d)) throw hylra::Exception("not a finite number: " + py::repr(o).cast<std::string>());
    // The detour through repr and Decimal is what makes 0.1 mean one tenth: repr gives "0.1",
    // Decimal keeps that text exactly, and its ratio is (1, 10). Asking the float itself for its
    // ratio would give the binary value, 3602879701896397/36028797018963968.
    q = fromRatio(modules().decimal(py::repr(o)).attr("as_integer_ratio")());
    return true;
  }
  if (py::isinstance(o, modules().fraction) || py::isinstance(o, modules().decimal)) {
    // Only Decimal is asked, since it can hold Infinity and NaN while a Fraction is finite by
    // construction and has no is_finite method.
    if (py::isinstance(o, modules().decimal) && !o.attr("is_finite")().cast<bool>())
      throw hylra::Exception("not a finite number: " + py::str(o).cast<std::string>());
    q = fromRatio(o.attr("as_integer_ratio")());
    return true;
  }
  // q is left as it was, and no error is raised here: toTerm and RealVal turn the false into a
  // TypeError with their own wording.
  return false;
}

// A term, or a Python value as a term of `ctx`.
Term toTerm(const py::handle& o, hylra::Context ctx) {
  // A term is passed through with the context it already has; ctx matters only for Python values
  // that must become new terms.
  if (py::isinstance<Term>(o)) return o.cast<Term>();
  // Has to precede toRational, which refuses bools. True thus becomes the Bool term true and not
  // the numeral 1.
  if (py::isinstance<py::bool_>(o)) return ctx.boolValue(o.cast<bool>());
  Rational q;
  if (toRational(o, q)) return ctx.number(q);
  throw py::type_error("expected a hylra term or a number (int, Fraction, Decimal, float), found " +
                       py::repr(o.get_type()).cast<std::string>());
}

// Converts the second operand of an operator in the context of the first, so that in x + 1 the
// numeral is created where x lives.
Term other(const Term& self, const py::handle& o) { return toTerm(o, self.context()); }

// Whether o can be an operand of a term: a term, a bool or a Python number.
bool isOperand(const py::handle& o) {
  // Accepts the same Python types as toTerm but answers instead of raising, which lets == and !=
  // decline foreign objects. Only the type is looked at: float('inf') passes here and is refused
  // later, in toRational.
  return py::isinstance<Term>(o) || PyBool_Check(o.ptr()) || PyLong_Check(o.ptr()) || PyFloat_Check(o.ptr()) ||
         py::isinstance(o, modules().fraction) || py::isinstance(o, modules().decimal);
}

// The inverse of toRational, except that whole numbers also come back as Fraction and not as int,
// so callers see one type for every Real value.
py::object toPython(const Rational& q) {
  if (q.isInteger()) {
    const std::string n = q.numerator();
    // Fewer than 18 characters, sign included, means an absolute value below 10^17, which
    // std::stoll reads without overflow. Longer text is parsed by Python's int, which has no fixed
    // width.
    if (n.size() < 18) return modules().fraction(std::stoll(n));
    return modules().fraction(py::int_(py::str(n)));
  }
  const std::string n = q.numerator(), d = q.denominator();
  // Both parts must be short enough for the fast path; one long numerator or denominator sends the
  // pair through Python's int.
  if (n.size() < 18 && d.size() < 18) return modules().fraction(std::stoll(n), std::stoll(d));
  return modules().fraction(py::int_(py::str(n)), py::int_(py::str(d)));
}

// Flattens lists and tuples in the arguments (And([a, b]) and And(a, b)).
std::vector<Term> terms(const py::args& args, hylra::Context ctx) {
  std::vector<Term> result;
  for (const py::handle& a : args) {
    // Only one level is opened. An inner list, as in And([[a, b]]), reaches toTerm and raises
    // TypeError, and so do other iterables such as sets and generators.
    if (py::isinstance<py::list>(a) || py::isinstance<py::tuple>(a)) {
      for (const py::handle& b : a) result.push_back(toTerm(b, ctx));
    } else {
      result.push_back(toTerm(a, ctx));
    }
  }
  return result;
}

// Picks the context in which the plain Python values among the arguments become terms: that of the
// first term found, looking into lists and tuples one level deep just as terms() does. For
// And(True, x) it is the context of x; with no term at all, as in And(True, False), it is the main
// one.
hylra::Context contextOf(const py::args& args) {
  for (const py::handle& a : args) {
    if (py::isinstance<Term>(a)) return a.cast<Term>().context();
    if (py::isinstance<py::list>(a) || py::isinstance<py::tuple>(a))
      for (const py::handle& b : a)
        if (py::isinstance<Term>(b)) return b.cast<Term>().context();
  }
  return mainContext();
}

// Splits at white space only, so runs of blanks are harmless and empty text gives no names. A
// comma is not a separator: "x, y" yields "x," and "y".
std::vector<std::string> names(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  std::string name;
  while (in >> name) result.push_back(name);
  return result;
}

// The Python solver: z3's conventions over hylra::Solver. assert_and_track
// with a Bool constant asserts (=> p f) and assumes p at every check, so
// that p comes back in the core, as in z3; with a string it names the
// assertion.
struct PySolver {
  PySolver(hylra::Context ctx, hylra::EngineKind kind) : solver(ctx, kind) {}
  hylra::Solver solver;
  // Each Bool constant given to assert_and_track, with the number of open scopes at that moment.
  // check assumes the constants, and pop uses the level to drop those whose scope has been closed.
  std::vector<std::pair<Term, unsigned>> trackers;
  std::vector<Term> lastAssumptions;
};

py::object result(hylra::Result r) { return py::cast(r); }

// An optimum: a Fraction when a model attains it, else hylra.OptimumValue
// (defined in hylra/__init__.py, which is loaded before this module is
// used), +oo, -oo or a number and an infinitesimal.
py::object optimumToPython(const hylra::OptimumValue& v) {
  // A zero epsilon means that the bound itself is reached by a model. Maximising x under x <= 3
  // gives Fraction(3); under x < 3 the value is still 3 but epsilon is not zero, and the result is
  // an OptimumValue.
  if (v.isFinite() && v.epsilon == 0) return toPython(v.value);
  // Looked up at call time because the hylra package itself loads this module; importing it during
  // module initialisation would be circular.
  py::object type = py::module_::import("hylra").attr("OptimumValue");
  // The third argument carries the sign of infinity and is 0 for finite optima. An unbounded
  // maximum is +oo, an unbounded minimum -oo.
  if (v.isUnbounded()) return type(0, 0, v.maximize ? 1 : -1);
  return type(toPython(v.value), v.epsilon, 0);
}

// The Python optimiser: hylra::Optimize with z3's names.
struct PyOptimize {
  explicit PyOptimize(hylra::Context ctx) : optimize(ctx) {}
  hylra::Optimize optimize;
};

// The sort of the term chooses the Python type: bool for Bool terms, Fraction for Real ones. Both
// m[t] and eval without completion end here.
py::object modelValue(const hylra::Model& m, const Term& t) {
  if (t.isBool()) return py::bool_(m.boolValue(t));
  return toPython(m.value(t));
}

// eval(t, model_completion): without completion, as m[t].
py::object evalValue(const hylra::Model& m, const Term& t, bool completion) {
  if (!completion) return modelValue(m, t);
  // With completion the answer arrives as a term, not as a number or truth value, so it has to be
  // unpacked: a numeral becomes a Fraction, and what is no numeral is read as a Bool, True only
  // when it is the constant true.
  const Term v = m.eval(t, true);
  if (v.isNumeral()) return toPython(v.numeral());
  return py::bool_(v.isTrue());
}

}  // namespace

// The body runs when Python imports the module and registers the classes and functions; the
// lambdas run later, on each call from Python. Most of them only convert arguments and results
// around a call of the C++ interface.
PYBIND11_MODULE(_hylra, m) {
  m.doc() = "hylra: a decision procedure for quantifier-free linear real arithmetic (the extension module).";
  // Static because the translator below is a lambda without captures and could not reach a local
  // object. It must also outlive this function, since errors are translated whenever a bound call
  // throws.
  static py::exception<hylra::Exception> error(m, "HylraError", PyExc_Exception);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // Rethrowing is how the stored exception's type is found out. One that is not a
      // hylra::Exception leaves this function again, and pybind11 offers it to its other
      // translators, so py::type_error still arrives as TypeError.
      if (p) std::rethrow_exception(p);
    } catch (const hylra::Exception& e) {
      PyErr_SetString(error.ptr(), e.what());
    }
  });

  // sat, unsat, unknown: values that print as their names.
  py::class_<hylra::Result>(m, "CheckSatResult", "The answer of Solver.check: sat, unsat or unknown.")
      .def("__repr__", [](hylra::Result r) { return std::string(hylra::toString(r)); })
      .def("__str__", [](hylra::Result r) { return std::string(hylra::toString(r)); })
      .def("__eq__",
           [](hylra::Result a, const py::object& b) {
             // The type is tested first so that comparing an answer with an unrelated object, such
             // as None, is False and not a failed cast.
             return py::isinstance<hylra::Result>(b) && a == b.cast<hylra::Result>();
           })
      .def("__hash__", [](hylra::Result r) { return int(r); });
  // These assignments convert C++ values to Python objects at once, so they have to follow the
  // registration of CheckSatResult above.
  m.attr("sat") = hylra::Result::Sat;
  m.attr("unsat") = hylra::Result::Unsat;
  m.attr("unknown") = hylra::Result::Unknown;

  py::class_<hylra::Context>(m, "Context",
                             "Owns terms. The functions Real, Bool, ... use the main context unless given one.")
      .def(py::init<>());
  // The reference policy hands out the one main context itself. For a function returning an lvalue
  // reference pybind11 would otherwise make a copy owned by Python.
  m.def("main_ctx", &mainContext, py::return_value_policy::reference, "The main context.");

  // The binary operators take any Python object and pass it through other(), which is where
  // numbers become numerals. The reflected forms (__radd__, __rsub__ and so on) serve expressions
  // with the number on the left: for 2 - x, int gives up and Python calls x.__rsub__(2), which
  // must swap the operands back to keep their order.
  py::class_<Term> term(m, "Term", R"(A term: a Real or Bool constant, a numeral, or an operation on terms.

Real terms combine with +, -, * (by a constant), / (by a constant; by zero,
the value of one unspecified function of the dividend, as in SMT-LIB),
unary -, and compare with <, <=, >, >=, ==, != into Bool terms. Python
numbers (int, Fraction, Decimal, float) are accepted as numerals. Bool terms
combine with And, Or, Not, Implies, Xor, If. A term has no truth value:
bool(t) raises, except for true, false and x == x.)");
  term.def(
          "sort", [](const Term& t) { return std::string(hylra::toString(t.sort())); }, "'Real' or 'Bool'.")
      .def("is_real", &Term::isReal)
      .def("is_bool", &Term::isBool)
      .def("is_const", &Term::isConstant, "A declared constant (see name()).")
      .def("is_numeral", &Term::isNumeral)
      .def("name", &Term::name, "The name of a constant.")
      .def(
          "numeral", [](const Term& t) { return toPython(t.numeral()); }, "The value of a numeral as a Fraction.")
      .def("op", &Term::op, "The operator ('+', '<=', 'and', ...), '' for constants and numerals.")
      .def("children", &Term::children, "The operands.")
      .def("sexpr", &Term::toString, "The term as SMT-LIB 2 text (shared subterms bound by let).")
      .def("eq", &Term::same, "True when both are the same node (terms are not hash-consed).")
      .def("get_id", &Term::id)
      .def("__str__", &Term::toString)
      .def("__repr__", &Term::toString)
      .def("__hash__",
           [](const Term& t) { return py::hash(py::make_tuple(t.id(), std::uintptr_t(t.contextData().key()))); })
      .def("__bool__",
           [](const Term& t) -> bool {
             if (t.isTrue()) return true;
             if (t.isFalse()) return false;
             const std::string op = t.op();
             if (op == "=" || op == "distinct") {
               std::vector<Term> c = t.children();
               if (c.size() == 2) return c[0].same(c[1]) == (op == "=");
             }
             throw hylra::Exception("a term has no truth value of its own: " + t.toString());
           })
      .def("__add__", [](const Term& a, const py::object& b) { return a + other(a, b); })
      .def("__radd__", [](const Term& a, const py::object& b) { return other(a, b) + a; })
      .def("__sub__", [](const Term& a, const py::object& b) { return a - other(a, b); })
      .def("__rsub__", [](const Term& a, const py::object& b) { return other(a, b) - a; })
      .def("__mul__", [](const Term& a, const py::object& b) { return a * other(a, b); })
      .def("__rmul__", [](const Term& a, const py::object& b) { return other(a, b) * a; })
      .def("__truediv__", [](const Term& a, const py::object& b) { return a / other(a, b); })
      .def("__rtruediv__", [](const Term& a, const py::object& b) { return other(a, b) / a; })
      .def("__neg__", [](const Term& a) { return -a; })
      .def("__pos__", [](const Term& a) { return a; })
      .def("__le__", [](const Term& a, const py::object& b) { return a <= other(a, b); })
      .def("__lt__", [](const Term& a, const py::object& b) { return a < other(a, b); })
      .def("__ge__", [](const Term& a, const py::object& b) { return a >= other(a, b); })
      .def("__gt__", [](const Term& a, const py::object& b) { return a > other(a, b); })
      // Comparing with what is no number (x in [None, x]) falls back to identity.
      .def("__eq__",
           [](const Term& a, const py::object& b) -> py::object {
             if (!isOperand(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::cast(a == other(a, b));
           })
      .def("__ne__", [](const Term& a, const py::object& b) -> py::object {
        if (!isOperand(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::cast(a != other(a, b));
      });

  m.def(
      "Real", [](const std::string& name, hylra::Context* ctx) { return (ctx ? *ctx : mainContext()).real(name); },
      py::arg("name"), py::arg("ctx") = nullptr, "The Real constant called name.");
  m.def(
      "Bool", [](const std::string& name, hylra::Context* ctx) { return (ctx ? *ctx : mainContext()).boolean(name); },
      py::arg("name"), py::arg("ctx") = nullptr, "The Bool constant called name.");
  m.def(
      "Reals",
      [](const std::string& text, hylra::Context* ctx) {
        std::vector<Term> r;
        for (const std::string& n : names(text)) r.push_back((ctx ? *ctx : mainContext()).real(n));
        return r;
      },
      py::arg("names"), py::arg("ctx") = nullptr, "Real constants, one per name: x, y = Reals('x y').");
  m.def(
      "Bools",
      [](const std::string& text, hylra::Context* ctx) {
        std::vector<Term> r;
        for (const std::string& n : names(text)) r.push_back((ctx ? *ctx : mainContext()).boolean(n));
        return r;
      },
      py::arg("names"), py::arg("ctx") = nullptr, "Bool constants, one per name.");
  m.def(
      "RealVal",
      [](const py::object& v, hylra::Context* ctx) {
        hylra::Context c = ctx ? *ctx : mainContext();
        if (py::isinstance<py::str>(v)) return c.number(Rational(v.cast<std::string>()));
        Rational q;
        if (!toRational(v, q)) throw py::type_error("RealVal expects a number or a string such as '3/4' or '0.25'");
        return c.number(q);
      },
      py::arg("value"), py::arg("ctx") = nullptr, "A numeral: from int, Fraction, Decimal, float, or '3/4' / '0.25'.");
  m.def(
      "BoolVal", [](bool b, hylra::Context* ctx) { return (ctx ? *ctx : mainContext()).boolValue(b); },
      py::arg("value"), py::arg("ctx") = nullptr);
  m.def(
      "And",
      [](const py::args& a) {
        std::vector<Term> t = terms(a, contextOf(a));
        return t.empty() ? mainContext().boolValue(true) : hylra::andOf(t);
      },
      "Conjunction of Bool terms (also of one list); And() is true.");
  m.def(
      "Or",
      [](const py::args& a) {
        std::vector<Term> t = terms(a, contextOf(a));
        return t.empty() ? mainContext().boolValue(false) : hylra::orOf(t);
      },
      "Disjunction of Bool terms (also of one list); Or() is false.");
  m.def("Not", [](const Term& a) { return !a; });
  m.def("Implies", [](const Term& a, const py::object& b) { return hylra::implies(a, other(a, b)); });
  m.def("Xor", [](const Term& a, const py::object& b) { return hylra::xorOf(a, other(a, b)); });
  m.def(
      "If",
      [](const py::object& c, const py::object& a, const py::object& b) {
        py::args all = py::make_tuple(c, a, b);
        hylra::Context ctx = contextOf(all);
        return hylra::ite(toTerm(c, ctx), toTerm(a, ctx), toTerm(b, ctx));
      },
      "If(c, a, b): a when c holds, else b.");
  m.def(
      "Distinct", [](const py::args& a) { return hylra::distinct(terms(a, contextOf(a))); },
      "Pairwise distinct terms.");
  m.def(
      "Sum",
      [](const py::args& a) {
        std::vector<Term> t = terms(a, contextOf(a));
        return t.empty() ? mainContext().number(0) : hylra::sum(t);
      },
      "The sum of Real terms as one n-ary term (better than a chain of + for many terms).");

  py::class_<hylra::Model>(m, "Model", R"(The model of a sat answer.

m[x] is the value of a constant (a Fraction for Real, a bool for Bool),
m.eval(t) that of any term (while the solver is unchanged since the check).
A constant the solver has not seen reads 0 (False) as m[x]; in a term given
to eval it raises HylraError, unless model_completion=True gives it that
value.)")
      .def("__getitem__", [](const hylra::Model& self, const Term& t) { return modelValue(self, t); })
      .def("eval", &evalValue, py::arg("term"), py::arg("model_completion") = false,
           "The value of a term in the model: a Fraction or a bool. With model_completion, constants the solver\n"
           "has not seen take 0 (False) instead of raising HylraError.")
      .def("evaluate", &evalValue, py::arg("term"), py::arg("model_completion") = false, "The same as eval.")
      .def("decls", &hylra::Model::constants, "The constants of the model.")
      .def("__len__", [](const hylra::Model& self) { return self.constants().size(); })
      .def("__iter__", [](const hylra::Model& self) { return py::iter(py::cast(self.constants())); })
      .def("__str__", &hylra::Model::toString)
      .def("__repr__", &hylra::Model::toString);

  // Calls go on to the hylra::Solver inside; the one thing managed on this side is the list of
  // trackers. assert_and_track adds to it, check assumes what is in it, and pop and reset shorten
  // it, so a new method that removes scopes or assertions has to update it as well.
  py::class_<PySolver>(m, "Solver", R"(Decides the Bool terms added to it.

s = Solver(); s.add(x + 2*y <= 3, x > 0); s.check() is sat, unsat or
unknown; s.model() after sat; s.unsat_core() after unsat (named assertions
and failed assumptions); s.push() / s.pop(); s.check(*assumptions);
s.set(timeout=milliseconds). engine='online' (the default) or 'offline'.)")
      .def(py::init([](hylra::Context* ctx, const std::string& engine) {
             if (engine != "online" && engine != "offline")
               throw hylra::Exception("engine must be 'online' or 'offline', not '" + engine + "'");
             return new PySolver(ctx ? *ctx : mainContext(),
                                 engine == "online" ? hylra::EngineKind::Online : hylra::EngineKind::Offline);
           }),
           py::arg("ctx") = nullptr, py::arg("engine") = "online")
      .def(
          "add",
          [](PySolver& s, const py::args& a) {
            for (const Term& t : terms(a, s.solver.context())) s.solver.add(t);
          },
          "Asserts Bool terms (or lists of them).")
      .def("append",
           [](PySolver& s, const py::args& a) {
             for (const Term& t : terms(a, s.solver.context())) s.solver.add(t);
           })
      .def(
          "assert_and_track",
          [](PySolver& s, const Term& f, const py::object& p) {
            if (py::isinstance<py::str>(p)) {
              s.solver.add(f, p.cast<std::string>());
              return;
            }
            const Term tracker = p.cast<Term>();
            if (!tracker.isConstant() || !tracker.isBool())
              throw hylra::Exception("assert_and_track expects a Bool constant or a name");
            s.solver.add(hylra::implies(tracker, f));
            s.trackers.emplace_back(tracker, s.solver.levels());
          },
          py::arg("f"), py::arg("p"),
          "Asserts f tracked by p: a name (str), or a Bool constant assumed at every check (as in z3). Either "
          "comes back in unsat_core() when f is needed.")
      .def(
          "check",
          [](PySolver& s, const py::args& a) {
            std::vector<Term> assumed;
            for (const auto& t : s.trackers) assumed.push_back(t.first);
            for (const Term& t : terms(a, s.solver.context())) assumed.push_back(t);
            s.lastAssumptions = assumed;
            return result(checkOn(s.solver.context(), [&]() { return s.solver.check(assumed); }));
          },
          "Decides the assertions under the assumptions given (Bool terms): sat, unsat or unknown. Other Python "
          "threads run meanwhile when the solver's context is a Context() of its own.")
      .def(
          "model", [](PySolver& s) { return s.solver.model(); }, "The model of the last check (after sat).")
      .def(
          "unsat_core",
          [](PySolver& s) {
            py::list core;
            for (const Term& t : s.solver.failedAssumptions()) core.append(py::cast(t));
            for (const std::string& n : s.solver.unsatCore()) core.append(py::str(n));
            return core;
          },
          "After unsat: the failed assumptions and trackers (terms) and the names of the needed named assertions.")
      .def("reason_unknown", [](PySolver& s) { return s.solver.reasonUnknown(); })
      .def("push", [](PySolver& s) { s.solver.push(); })
      .def(
          "pop",
          [](PySolver& s, unsigned n) {
            s.solver.pop(n);
            const unsigned level = s.solver.levels();
            while (!s.trackers.empty() && s.trackers.back().second > level) s.trackers.pop_back();
          },
          py::arg("num") = 1)
      .def("num_scopes", [](PySolver& s) { return s.solver.levels(); })
      .def(
          "reset",
          [](PySolver& s) {
            s.solver.reset();
            s.trackers.clear();
          },
          "Drops every assertion and scope.")
      .def(
          "set",
          [](PySolver& s, const py::args& a, const py::kwargs& kw) {
            py::dict options;
            if (a.size() % 2) throw hylra::Exception("set expects pairs of name and value");
            for (std::size_t i = 0; i < a.size(); i += 2) options[a[i]] = a[i + 1];
            for (auto item : kw) options[item.first] = item.second;
            for (auto item : options) {
              const std::string key = py::str(item.first);
              if (key != "timeout") throw hylra::Exception("unknown option " + key + " (hylra has timeout)");
              const double ms = item.second.cast<double>();
              if (!(ms >= 0)) throw hylra::Exception("timeout is a number of milliseconds, at least 0");
              s.solver.setTimeout(ms / 1000.0);
            }
          },
          "s.set(timeout=milliseconds): the time limit of each check (0: none), as in z3.")
      .def(
          "statistics",
          [](PySolver& s) {
            py::dict d;
            for (const auto& e : s.solver.statistics()) {
              const std::string key = e.first.substr(e.first[0] == ':' ? 1 : 0);
              if (e.second.find('.') != std::string::npos)
                d[py::str(key)] = std::stod(e.second);
              else
                d[py::str(key)] = py::int_(py::str(e.second));
            }
            return d;
          },
          "Statistics of all checks so far, as a dict.")
      .def(
          "assertions", [](PySolver& s) { return s.solver.assertions(); }, "The terms added and in force.")
      .def(
          "from_string", [](PySolver& s, const std::string& text) { return s.solver.readSmt2(text); },
          "Runs an SMT-LIB 2 script on this solver; returns what it printed.")
      .def(
          "from_file", [](PySolver& s, const std::string& path) { return s.solver.readSmt2File(path); },
          "Runs an SMT-LIB 2 file on this solver; returns what it printed.")
      .def(
          "to_smt2", [](PySolver& s) { return s.solver.toSmt2(); }, "The assertions as an SMT-LIB 2 script.")
      .def("sexpr", [](PySolver& s) { return s.solver.toSmt2(); })
      .def("__str__", [](PySolver& s) { return s.solver.toSmt2(); });

  py::class_<hylra::OptimizeObjective>(m, "OptimizeObjective",
                                       R"(An objective, as Optimize.maximize or minimize returned it.

h.value() is its optimum after a check that answered sat: a Fraction when a
model attains it, else an OptimumValue (oo, -oo, v - epsilon, v + epsilon).
The optimum is exact, so h.lower() and h.upper() are h.value() too.)")
      .def(
          "value", [](const hylra::OptimizeObjective& h) { return optimumToPython(h.value()); },
          "The optimum of the last check.")
      .def("lower", [](const hylra::OptimizeObjective& h) { return optimumToPython(h.lower()); })
      .def("upper", [](const hylra::OptimizeObjective& h) { return optimumToPython(h.upper()); })
      .def("term", &hylra::OptimizeObjective::term, "The objective term.")
      .def("is_max", &hylra::OptimizeObjective::isMaximize, "True for maximize, False for minimize.")
      .def("__str__", [](const hylra::OptimizeObjective& h) { return h.value().toString(); })
      .def("__repr__", [](const hylra::OptimizeObjective& h) {
        return std::string(h.isMaximize() ? "maximize " : "minimize ") + h.term().toString();
      });

  // Built like Solver but without trackers or named assertions, so pop and reset only forward to
  // the C++ optimiser, which holds all the state.
  py::class_<PyOptimize>(m, "Optimize", R"(Decides the Bool terms added to it and optimises linear objectives.

o = Optimize(); o.add(x + y <= 4, x >= 1); h = o.maximize(x); o.check() is
sat, unsat or unknown; after sat, o.model() attains every attained optimum
and h.value() is the optimum (a Fraction, or an OptimumValue for oo, -oo and
the suprema and infima that strict bounds keep out of reach). Several
objectives are lexicographic unless o.set(priority='box'): each alone, the
model the last one's. o.push() / o.pop() scope assertions and objectives;
o.set(timeout=milliseconds) limits each whole check.)")
      .def(py::init([](hylra::Context* ctx) { return new PyOptimize(ctx ? *ctx : mainContext()); }),
           py::arg("ctx") = nullptr)
      .def(
          "add",
          [](PyOptimize& o, const py::args& a) {
            for (const Term& t : terms(a, o.optimize.context())) o.optimize.add(t);
          },
          "Asserts Bool terms (or lists of them).")
      .def("append",
           [](PyOptimize& o, const py::args& a) {
             for (const Term& t : terms(a, o.optimize.context())) o.optimize.add(t);
           })
      .def(
          "maximize",
          [](PyOptimize& o, const py::object& t) { return o.optimize.maximize(toTerm(t, o.optimize.context())); },
          py::arg("term"), "Declares an objective to maximise (a linear Real term); returns its handle.")
      .def(
          "minimize",
          [](PyOptimize& o, const py::object& t) { return o.optimize.minimize(toTerm(t, o.optimize.context())); },
          py::arg("term"), "Declares an objective to minimise (a linear Real term); returns its handle.")
      .def(
          "objectives",
          [](PyOptimize& o) {
            std::vector<Term> result;
            for (const hylra::OptimizeObjective& h : o.optimize.objectives()) result.push_back(h.term());
            return result;
          },
          "The objective terms declared and in force, in order.")
      .def(
          "lower", [](PyOptimize&, const hylra::OptimizeObjective& h) { return optimumToPython(h.lower()); },
          py::arg("objective"))
      .def(
          "upper", [](PyOptimize&, const hylra::OptimizeObjective& h) { return optimumToPython(h.upper()); },
          py::arg("objective"))
      .def(
          "check",
          [](PyOptimize& o, const py::args& a) {
            const std::vector<Term> assumed = terms(a, o.optimize.context());
            return result(checkOn(o.optimize.context(), [&]() { return o.optimize.check(assumed); }));
          },
          "Decides and optimises under the assumptions given (Bool terms): sat, unsat or unknown.")
      .def(
          "model", [](PyOptimize& o) { return o.optimize.model(); }, "The model of the last check (after sat).")
      .def(
          "unsat_core",
          [](PyOptimize& o) {
            py::list core;
            for (const Term& t : o.optimize.failedAssumptions()) core.append(py::cast(t));
            return core;
          },
          "After unsat under assumptions: assumptions whose conjunction with the assertions is unsat.")
      .def("reason_unknown", [](PyOptimize& o) { return o.optimize.reasonUnknown(); })
      .def("push", [](PyOptimize& o) { o.optimize.push(); })
      .def(
          "pop", [](PyOptimize& o, unsigned n) { o.optimize.pop(n); }, py::arg("num") = 1)
      .def("num_scopes", [](PyOptimize& o) { return o.optimize.levels(); })
      .def(
          "reset", [](PyOptimize& o) { o.optimize.reset(); }, "Drops every assertion, objective and scope.")
      .def(
          "set",
          [](PyOptimize& o, const py::args& a, const py::kwargs& kw) {
            py::dict options;
            if (a.size() % 2) throw hylra::Exception("set expects pairs of name and value");
            for (std::size_t i = 0; i < a.size(); i += 2) options[a[i]] = a[i + 1];
            for (auto item : kw) options[item.first] = item.second;
            for (auto item : options) {
              std::string key = py::str(item.first);
              if (key == "opt.priority") key = "priority";
              if (key == "priority") {
                const std::string p = py::str(item.second);
                if (p != "lex" && p != "box") throw hylra::Exception("priority is 'lex' or 'box', not '" + p + "'");
                o.optimize.setPriority(p == "box" ? hylra::ObjectivePriority::Box
                                                  : hylra::ObjectivePriority::Lexicographic);
              } else if (key == "timeout") {
                const double ms = item.second.cast<double>();
                if (!(ms >= 0)) throw hylra::Exception("timeout is a number of milliseconds, at least 0");
                o.optimize.setTimeout(ms / 1000.0);
              } else {
                throw hylra::Exception("unknown option " + key + " (hylra has priority and timeout)");
              }
            }
          },
          "o.set(priority='lex' or 'box', timeout=milliseconds), as in z3.")
      .def(
          "assertions", [](PyOptimize& o) { return o.optimize.assertions(); }, "The terms added and in force.");

  m.attr("__version__") = hylra::version();
}
