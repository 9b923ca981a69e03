"""The scripted conformance cases of hylra-smt2 (tests/regress/smt2/cases): a
script CASE.smt2 and its expected standard output CASE.out.

Comment lines at the top of the script set the run:
  ; ARGS: --opt ...    command-line options
  ; STDIN              the script comes on standard input (where an error does
                       not end the session) instead of being named
  ; EXIT: n            the exit status (default 0)
  ; STDERR: text       standard error must contain text (otherwise it must be
                       empty)
A case runs with each engine, unless its options name one.

Every line of CASE.out stands for one line of output, byte for byte, except
the directive lines, which start with "@". A directive stands for one
response (one S-expression, which may span lines) whose content the standard
leaves open, as a model's values or which of several unsat cores is given;
the response is checked against the script instead:

  @model [TERM]           a get-model response: (define-fun NAME () SORT VALUE)
                          once for each constant declared in scope, the value
                          one of its sort; the model satisfies every assertion
                          in force and the assumptions of the last check-sat;
                          TERM, if given, is true in the model.
  @values [TERM]          a get-value response: a pair for each term asked, in
                          order, the term as it was written; z3 finds the values
                          consistent with each other, the assertions in force
                          and the assumptions of the last check-sat; TERM, if
                          given, is true when each term asked (and only those)
                          takes the value printed for it.
  @core [minimal]         a get-unsat-core response: names of named assertions
                          in force, none twice, whose assertions with the
                          assumptions of the last check-sat z3 finds unsat;
                          minimal: none of them can be left out (z3 finds the
                          others sat).
  @assumptions [minimal]  a get-unsat-assumptions response: assumptions of the
                          last check-sat-assuming as written, none twice, unsat
                          with the assertions in force for z3; minimal: as
                          above.

In place of the term, "= TEXT" fixes the response to the one line TEXT, and
the directive's checks are made too. The n-th directive of a kind answers the
n-th command of that kind in the script, so a case uses a kind of directive
for every command of that kind (with "= TEXT" for a response the standard
fixes) or for none. Checks that need z3 are left out (and said so) when it
is missing.
"""
import os

from hylratest import oracles, smt2check
from hylratest.smt2check import Sym, emit

ENGINES = ("online", "offline")
KINDS = {"@model": "get-model", "@values": "get-value", "@core": "get-unsat-core",
         "@assumptions": "get-unsat-assumptions"}
Z3_CPU = 60


def settings(text):
    """(options, read from standard input, expected exit status, text expected
    on standard error or None) from the comment lines at the top of a case."""
    args, use_stdin, exit_expected, stderr_expected = [], False, 0, None
    for line in text.splitlines():
        if not line.startswith(";"):
            break
        if line.startswith("; ARGS:"):
            args = line[len("; ARGS:"):].split()
        elif line.strip() == "; STDIN":
            use_stdin = True
        elif line.startswith("; EXIT:"):
            exit_expected = int(line[len("; EXIT:"):])
        elif line.startswith("; STDERR:"):
            stderr_expected = line[len("; STDERR:"):].strip()
    return args, use_stdin, exit_expected, stderr_expected


class Case:
    """One case: its script, header settings and expected output."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.folder = os.path.dirname(os.path.abspath(path))
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        self.args, self.stdin, self.exit, self.stderr = settings(self.text)
        with open(path[:-len(".smt2")] + ".out", encoding="utf-8") as f:
            self.expected = f.read()
        self._matcher = None

    def engines(self):
        """The engine options to run the case with: none of its own when its
        options name one, else each engine."""
        if any(a.startswith("--engine=") for a in self.args):
            return [[]]
        return [["--engine=" + e] for e in ENGINES]

    def command(self, exe, engine_args):
        """(argv, standard input text or None); the run's folder is self.folder."""
        argv = [exe] + engine_args + self.args + ([] if self.stdin else [self.name])
        return argv, (self.text if self.stdin else None)

    def check_output(self, stdout, pos=0):
        """(problems, notes, end): the output from pos on against the expected
        output; notes name the checks left out; end is where the matched
        output ends (the whole of it must be matched for a case run alone)."""
        if self._matcher is None:
            self._matcher = Matcher(self)
        return self._matcher.check(stdout, pos)

    def check_run(self, r):
        """Problems and notes of a run of this case alone (hylratest.run.Result)."""
        problems, notes, end = self.check_output(r.stdout)
        if not problems and end != len(r.stdout):
            problems.append("more output than expected: %r" % r.stdout[end:end + 300])
        if r.stopped:
            problems.append("stopped by the processor-time limit")
        elif r.status != self.exit:
            problems.append(f"exit status {r.status}, expected {self.exit}")
        if self.stderr is None and r.stderr:
            problems.append(f"unexpected standard error: {r.stderr}")
        if self.stderr is not None and self.stderr not in r.stderr:
            problems.append(f"standard error lacks {self.stderr!r}: {r.stderr!r}")
        if problems:
            problems.append(f"--- expected\n{self.expected}--- got\n{r.stdout}")
        return problems, notes


class Query:
    """The state of the script at one command that a directive answers."""

    def __init__(self, command, script, assumptions):
        self.command = command
        self.assumptions = assumptions
        self.frames = [list(level) for level in script.frames]
        self.defs = script.all_defs()
        self.declared = script.all_declared()
        self.context = [c for level in script.context for c in level]
        self.in_force = [a for level in self.frames for a in level]
        self.named = {}
        for a in self.in_force:
            if isinstance(a, list) and len(a) >= 4 and a[0] == "!" and ":named" in a:
                self.named[str(a[a.index(":named") + 1])] = a

    def evaluator(self, model, known=None):
        return KnownTerms(model, self.defs, known or {})

    def model_problem(self, model):
        script = smt2check.Script([])
        script.frames, script.defs = self.frames, [self.defs]
        return script.check_model(self.assumptions, model)

    def query(self, asserted):
        """A z3 script: the declarations and definitions in scope, then the
        given assertions (S-expressions or text), then check-sat."""
        lines = [emit(c) for c in self.context]
        lines += ["(assert %s)" % (a if isinstance(a, str) else emit(a)) for a in asserted]
        return "\n".join(lines + ["(check-sat)"]) + "\n"


class KnownTerms(smt2check.Evaluator):
    """The exact evaluator, with terms whose value is given (by their text)."""

    def __init__(self, model, defs, known):
        super().__init__(model, defs)
        self.known = known

    def value(self, e, env):
        if not env and emit(e) in self.known:
            return self.known[emit(e)]
        return super().value(e, env)


def read_response(text, pos):
    """(S-expression, end) of the list that starts at pos and ends its line;
    raises ValueError when there is none."""
    if not text.startswith("(", pos):
        raise ValueError("no list")
    depth, i = 0, pos
    while True:
        m = smt2check.TOKEN.match(text, i)
        if not m:
            raise ValueError("no complete list")
        tok, i = m.group(0), m.end()
        depth += {"(": 1, ")": -1}.get(tok, 0)
        if depth == 0:
            break
    if not text.startswith("\n", i):
        raise ValueError("the list does not end its line")
    return smt2check.parse(text[pos:i])[0], i + 1


class Matcher:
    """Matches an output against a case's expected output."""

    def __init__(self, case):
        self.case = case
        self.lines = case.expected.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.malformed = []
        self.queries = {kind: [] for kind in KINDS}
        used = {line.split()[0] for line in self.lines if line.startswith("@")}
        unknown = used - set(KINDS)
        if unknown:
            self.malformed.append("unknown directives " + ", ".join(sorted(unknown)))
        if used & set(KINDS):
            script = smt2check.Script(smt2check.parse(case.text))
            by_command = {command: kind for kind, command in KINDS.items()}
            for c, assumptions in script.walk():
                if c[0] in by_command:
                    self.queries[by_command[c[0]]].append(Query(c, script, assumptions))
            for kind in used & set(KINDS):
                n = sum(1 for line in self.lines if line.split()[0] == kind)
                if n != len(self.queries[kind]):
                    self.malformed.append(f"{n} {kind} directives for {len(self.queries[kind])} "
                                          f"{KINDS[kind]} commands")

    def check(self, out, pos):
        if self.malformed:
            return ["malformed case: " + "; ".join(self.malformed)], [], pos
        problems, notes = [], []
        seen = {kind: 0 for kind in KINDS}
        for n, line in enumerate(self.lines, 1):
            kind, _, arg = line.partition(" ") if line.startswith("@") else ("", "", "= " + line)
            if arg.startswith("= "):
                literal = arg[2:]
                if not out.startswith(literal + "\n", pos):
                    got = out[pos:].split("\n", 1)[0] if pos < len(out) else "(the end of the output)"
                    return problems + [f"line {n} of {self.case.name[:-5]}.out: expected {literal!r}, got {got!r}"], \
                        notes, pos
                pos += len(literal) + 1
                if not kind:
                    continue
            query = self.queries[kind][seen[kind]]
            seen[kind] += 1
            try:
                if arg.startswith("= "):
                    response, arg = smt2check.parse(literal)[0], ""
                else:
                    response, pos = read_response(out, pos)
            except (ValueError, IndexError) as e:
                return problems + [f"line {n} of the .out file, {kind}: {e} at {out[pos:pos + 100]!r}"], notes, pos
            check = getattr(self, "check_" + kind[1:])
            for p in check(response, query, arg.strip()):
                (notes if p.startswith("not checked") else problems).append(f"{kind} {emit(response)[:300]}: {p}")
        return problems, notes, pos

    # The directives. Each returns a list of problems; one that starts with
    # "not checked" is a note.

    def check_model(self, response, q, arg):
        if not isinstance(response, list):
            return ["not a list of definitions"]
        model, problems = {}, []
        for d in response:
            if not (isinstance(d, list) and len(d) == 5 and d[0] == "define-fun" and d[2] == []
                    and isinstance(d[1], Sym)):
                return [f"not a definition of a constant: {emit(d)}"]
            name, sort = str(d[1]), str(d[3])
            if name in model:
                problems.append(f"{name} defined twice")
            if q.declared.get(name) != sort:
                problems.append(f"{name} of sort {sort} is not a constant declared in scope")
            try:
                value = smt2check.parse_value(d[4])
            except (ValueError, IndexError, TypeError):
                return [f"{emit(d[4])} is not a value"]
            if isinstance(value, bool) != (sort == "Bool"):
                problems.append(f"{emit(d[4])} is not a value of sort {sort}")
            model[name] = value
        missing = sorted(set(q.declared) - set(model))
        if missing:
            problems.append("no value for " + ", ".join(missing))
        if problems:
            return problems
        why = q.model_problem(model)
        if why:
            return [why]
        return self.predicate(arg, lambda: q.evaluator(model))

    def check_values(self, response, q, arg):
        asked = q.command[1]
        if not (isinstance(response, list) and len(response) == len(asked)
                and all(isinstance(p, list) and len(p) == 2 for p in response)):
            return [f"not one pair for each of the {len(asked)} terms asked"]
        known = {}
        for (term, value), want in zip(response, asked):
            if emit(term) != emit(want):
                return [f"the term {emit(want)} is echoed as {emit(term)}"]
            try:
                known[emit(term)] = smt2check.parse_value(value)
            except (ValueError, IndexError, TypeError):
                return [f"{emit(value)} is not a value"]
        problems = self.predicate(arg, lambda: q.evaluator({}, known))
        if problems:
            return problems
        equalities = [f"(= {emit(t)} {emit(v)})" for t, v in response]
        return self.z3_expects([(q.query(q.in_force + q.assumptions + equalities), "sat",
                                 "the values with the assertions in force")])

    def check_core(self, response, q, arg):
        if not (isinstance(response, list) and all(isinstance(n, Sym) for n in response)):
            return ["not a list of names"]
        names = [str(n) for n in response]
        if len(set(names)) != len(names):
            return ["a name twice"]
        stray = [n for n in names if n not in q.named]
        if stray:
            return ["not named assertions in force: " + ", ".join(stray)]
        return self.unsat_subset(names, [q.named[n] for n in names], q.assumptions, q, arg == "minimal")

    def check_assumptions(self, response, q, arg):
        if not isinstance(response, list):
            return ["not a list of assumptions"]
        texts = [emit(a) for a in response]
        if len(set(texts)) != len(texts):
            return ["an assumption twice"]
        stray = [t for t in texts if t not in {emit(a) for a in q.assumptions}]
        if stray:
            return ["not assumptions of the last check-sat-assuming: " + ", ".join(stray)]
        return self.unsat_subset(texts, list(response), q.in_force, q, arg == "minimal")

    def unsat_subset(self, labels, members, rest, q, minimal):
        """z3 must find members with rest unsat, and (minimal) each member
        needed; labels name the members in messages."""
        queries = [(q.query(members + rest), "unsat", "together")]
        if minimal:
            queries += [(q.query(members[:i] + members[i + 1:] + rest), "sat", "without " + labels[i])
                        for i in range(len(members))]
        return self.z3_expects(queries)

    def z3_expects(self, queries):
        """Runs the (query, expected answer, description) triples in one z3 process."""
        if oracles.z3() is None:
            return ["not checked: z3 is not installed"]
        text = "".join("(push 1)\n%s(pop 1)\n" % query for query, _, _ in queries)
        r = oracles.z3_script(text, Z3_CPU)
        got = [line.strip() for line in r.stdout.split("\n") if line.strip()]
        if r.stopped or len(got) != len(queries) or any(g not in ("sat", "unsat") for g in got):
            return [f"z3 could not decide the check: {r.stdout.strip()[:300]} {r.stderr.strip()[:200]}"]
        return [f"{what}: z3 finds {g}, expected {want}" for (_, want, what), g in zip(queries, got) if g != want]

    @staticmethod
    def predicate(arg, evaluator):
        """The directive's term, if any, evaluated exactly: it must be true."""
        if not arg:
            return []
        term = smt2check.parse(arg)[0]
        try:
            value = evaluator().value(term, {})
        except (smt2check.Undefined, ZeroDivisionError, TypeError, KeyError) as e:
            return [f"cannot evaluate {arg}: {e}"]
        return [] if value is True else [f"{arg} does not hold"]
