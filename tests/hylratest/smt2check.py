"""An SMT-LIB 2 reader and exact model checker written apart from hylra-smt2,
for the tests: it follows a script's assertion stack and checks a model (the
output of get-model) against every assertion in force, with Python fractions.

  parse(text)              -> list of top-level S-expressions
  Script(commands)         -> walks through the commands (walk: each command,
                              steps: check-sat by check-sat), keeping the
                              assertion stack, declarations and definitions
  parse_model(text)        -> {name: value} from a get-model response
  Script.check_model(assumptions, model) -> None, or a message naming a false assertion

S-expressions: lists are Python lists; atoms are Sym, Kw, Str, and numbers:
Numeral (a numeral) and Decimal (a decimal), both Fractions that emit() prints
back as they were written.
"""
import re
import sys
import threading
from fractions import Fraction


class Sym(str):
    pass


class Kw(str):
    pass


class Str(str):
    pass


class Numeral(Fraction):
    """A numeral as written (printed back without a decimal point)."""


class Decimal(Fraction):
    """A decimal, printed back as it was written."""

    def __new__(cls, text):
        whole, _, part = text.partition(".")
        self = super().__new__(cls, int(whole + part), 10 ** len(part))
        self.text = text
        return self


TOKEN = re.compile(r"""\s+|;[^\n]*|\(|\)|"(?:[^"]|"")*"|\|[^|]*\||[0-9]+\.[0-9]+|[0-9]+|:[^\s()";|]+|[^\s()";|]+""")


def parse(text):
    """Top-level S-expressions of `text`; raises ValueError on unbalanced input."""
    stack = [[]]
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError(f"cannot read at offset {pos}: {text[pos:pos + 20]!r}")
        tok = m.group(0)
        pos = m.end()
        c = tok[0]
        if c.isspace() or c == ";":
            continue
        if tok == "(":
            stack.append([])
        elif tok == ")":
            if len(stack) == 1:
                raise ValueError("unbalanced )")
            done = stack.pop()
            stack[-1].append(done)
        elif c == '"':
            stack[-1].append(Str(tok[1:-1]))
        elif c == "|":
            stack[-1].append(Sym(tok[1:-1]))
        elif c == ":":
            stack[-1].append(Kw(tok))
        elif c.isdigit():
            if "." in tok:
                stack[-1].append(Decimal(tok))
            else:
                stack[-1].append(Numeral(int(tok)))
        else:
            stack[-1].append(Sym(tok))
    if len(stack) != 1:
        raise ValueError("unbalanced (")
    return stack[0]


def show(e):
    if isinstance(e, list):
        return "(" + " ".join(show(x) for x in e) + ")"
    if isinstance(e, Fraction):
        return str(e)
    return str(e)


class Undefined(Exception):
    pass


# How check_model begins its answer for an assertion that divides by zero:
# SMT-LIB leaves (/ t 0) to the model as an unspecified function, which
# get-model does not show, so another solver has to say whether one exists.
DIVISION_BY_ZERO = "divides by zero (the model's function is not shown):"


class Evaluator:
    """Exact values of terms; `model` maps declared names to bool or Fraction,
    `defs` maps defined names to (params, body)."""

    def __init__(self, model, defs):
        self.model = model
        self.defs = defs

    def value(self, e, env):
        if isinstance(e, Fraction):
            return e
        if isinstance(e, Sym):
            if e in env:
                return env[e]
            if e == "true":
                return True
            if e == "false":
                return False
            if e in self.defs:
                params, body = self.defs[e]
                return self.value(body, {})
            if e in self.model:
                return self.model[e]
            raise Undefined(f"no value for {e}")
        if not isinstance(e, list) or not e:
            raise Undefined(f"not a term: {show(e)}")
        head = e[0]
        if head == "let":
            new = dict(env)
            for name, t in e[1]:
                new[name] = self.value(t, env)
            return self.value(e[2], new)
        if head == "!":
            return self.value(e[1], env)
        args = [self.value(a, env) for a in e[1:]]
        if head == "not":
            return not args[0]
        if head == "and":
            return all(args)
        if head == "or":
            return any(args)
        if head == "xor":
            r = False
            for a in args:
                r = r != a
            return r
        if head == "=>":
            r = args[-1]
            for a in reversed(args[:-1]):
                r = (not a) or r
            return r
        if head == "=":
            return all(args[i] == args[i + 1] for i in range(len(args) - 1))
        if head == "distinct":
            return all(args[i] != args[j] for i in range(len(args)) for j in range(i + 1, len(args)))
        if head == "ite":
            return args[1] if args[0] else args[2]
        if head == "+":
            return sum(args, Fraction(0))
        if head == "-":
            if len(args) == 1:
                return -args[0]
            r = args[0]
            for a in args[1:]:
                r -= a
            return r
        if head == "*":
            r = Fraction(1)
            for a in args:
                r *= a
            return r
        if head == "/":
            r = args[0]
            for a in args[1:]:
                r /= a
            return r
        cmp = {"<=": lambda a, b: a <= b, "<": lambda a, b: a < b, ">=": lambda a, b: a >= b, ">": lambda a, b: a > b}
        if head in cmp:
            return all(cmp[head](args[i], args[i + 1]) for i in range(len(args) - 1))
        if head in self.defs:
            params, body = self.defs[head]
            return self.value(body, dict(zip(params, args)))
        raise Undefined(f"unknown function {head}")


def parse_value(e):
    """A value as printed in a model: true, 2.0, (- 2.0), (/ 1.0 3.0), (- (/ 1.0 3.0))."""
    if isinstance(e, Sym):
        if e in ("true", "false"):
            return e == "true"
        raise ValueError(f"bad value {e}")
    if isinstance(e, Fraction):
        return e
    if isinstance(e, list) and e[0] == "-" and len(e) == 2:
        return -parse_value(e[1])
    if isinstance(e, list) and e[0] == "/" and len(e) == 3:
        return parse_value(e[1]) / parse_value(e[2])
    raise ValueError(f"bad value {show(e)}")


def parse_model(text):
    """{name: value} from a get-model response: ((define-fun x () Real v) ...)."""
    exprs = parse(text)
    if len(exprs) != 1 or not isinstance(exprs[0], list):
        raise ValueError("a model is one list")
    model = {}
    for d in exprs[0]:
        if not (isinstance(d, list) and len(d) == 5 and d[0] == "define-fun" and d[2] == []):
            raise ValueError(f"bad model entry {show(d)}")
        model[str(d[1])] = parse_value(d[4])
    return model


class Script:
    """Follows the assertion stack of a script. `frames` is a list of levels,
    each the list of the assertions made at that level; `defs` and `declared`
    hold per level the definitions (name -> (parameters, body), named terms
    among them) and the declared constants (name -> sort); `context` per
    level the declaration and definition commands, in order."""

    def __init__(self, commands):
        self.commands = commands
        self.frames = [[]]
        self.defs = [{}]
        self.declared = [{}]
        self.context = [[]]

    def all_defs(self):
        d = {}
        for level in self.defs:
            d.update(level)
        return d

    def all_declared(self):
        """{name: sort} of the constants declared in scope."""
        d = {}
        for level in self.declared:
            d.update(level)
        return d

    def walk(self):
        """Yields (command, assumptions) once each command has taken effect;
        assumptions: those of the latest check-sat-assuming (none after a
        check-sat or before the first check)."""
        assumptions = []
        for c in self.commands:
            if not isinstance(c, list) or not c:
                continue
            head = c[0]
            if head == "assert":
                self.frames[-1].append(c[1])
                self._names(c[1])
            elif head == "define-fun":
                self.defs[-1][c[1]] = ([p[0] for p in c[2]], c[4])
                self.context[-1].append(c)
            elif head in ("declare-fun", "declare-const"):
                self.declared[-1][str(c[1])] = str(c[-1])
                self.context[-1].append(c)
            elif head == "push":
                for _ in range(int(c[1]) if len(c) > 1 else 1):
                    self.frames.append([])
                    self.context.append([])
                    self.defs.append({})
                    self.declared.append({})
            elif head == "pop":
                for _ in range(int(c[1]) if len(c) > 1 else 1):
                    if len(self.frames) > 1:
                        for stack in (self.frames, self.defs, self.declared, self.context):
                            stack.pop()
            elif head in ("reset", "reset-assertions"):
                self.frames, self.defs, self.declared, self.context = [[]], [{}], [{}], [[]]
            elif head == "check-sat":
                assumptions = []
            elif head == "check-sat-assuming":
                assumptions = list(c[1])
            elif head == "exit":
                return
            yield c, assumptions

    def steps(self):
        """Yields the assumptions at each check-sat or check-sat-assuming."""
        for c, assumptions in self.walk():
            if c[0] in ("check-sat", "check-sat-assuming"):
                yield assumptions

    def _names(self, e):
        """Named terms define names (as parameterless definitions)."""
        todo = [e]
        while todo:
            x = todo.pop()
            if isinstance(x, list) and x:
                if x[0] == "!":
                    for i in range(2, len(x) - 1):
                        if x[i] == ":named":
                            self.defs[-1][x[i + 1]] = ([], x[1])
                todo.extend(x)

    def check_model(self, assumptions, model):
        """None when every assertion in force and every assumption is true."""
        ev = Evaluator(model, self.all_defs())
        terms = [("assertion", a) for level in self.frames for a in level]
        terms += [("assumption", a) for a in assumptions]
        for kind, a in terms:
            try:
                if ev.value(a, {}) is not True:
                    return f"false {kind} {show(a)[:200]}"
            except ZeroDivisionError:
                # (/ t 0) is a function the model leaves to the solver.
                return f"{DIVISION_BY_ZERO} {show(a)[:200]}"
            except (Undefined, TypeError, KeyError, IndexError) as e:
                return f"cannot evaluate {show(a)[:200]}: {e}"
        return None


def with_deep_recursion(fn, *args):
    """Runs fn on a thread with a large stack (deeply nested terms)."""
    sys.setrecursionlimit(1000000)
    threading.stack_size(512 * 1024 * 1024)
    result = {}

    def body():
        try:
            result["value"] = fn(*args)
        except BaseException as e:  # noqa: BLE001 - handed back to the caller
            result["error"] = e

    t = threading.Thread(target=body)
    t.start()
    t.join()
    if "error" in result:
        raise result["error"]
    return result["value"]


def emit(e):
    """SMT-LIB 2 text of an expression read by parse()."""
    if isinstance(e, list):
        return "(" + " ".join(emit(x) for x in e) + ")"
    if isinstance(e, Numeral):
        return str(e.numerator)
    if isinstance(e, Decimal):
        return e.text
    if isinstance(e, Fraction):
        if e.denominator == 1:
            return f"{e.numerator}.0" if e >= 0 else f"(- {-e.numerator}.0)"
        s = f"(/ {abs(e.numerator)}.0 {e.denominator}.0)"
        return s if e >= 0 else f"(- {s})"
    if isinstance(e, Str):
        return f'"{e}"'
    if isinstance(e, Sym):
        return e if re.fullmatch(r"[a-zA-Z~!@$%^&*_+=<>.?/\-][a-zA-Z0-9~!@$%^&*_+=<>.?/\-]*", e) else f"|{e}|"
    return str(e)
