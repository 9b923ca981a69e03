"""What the programs answer, read from their output.

hylra prints, for each benchmark, the lines of its SMT loop, a verdict line
and the running totals of the phase times; which lines may come, and in
which order, is written once in tests/helpers/output_grammar.txt (the C++
tests read it too). hylra-smt2 answers sat, unsat or unknown, one line for
each check-sat. The peers answer like hylra-smt2 but may say more.

The outcome classes of a run against a known answer (classify_hylra,
classify_smt2) are those of the differential runs and the minimiser.
"""
import os
import re

ANSWERS = ("sat", "unsat", "unknown")
VERDICT_RE = re.compile(r"VERDICT: (sat|unsat)\b")
GRAMMAR_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers", "output_grammar.txt")
# Characters that reading an SMT-LIB 1 file may echo to standard output (the
# lexer copies what starts no token); the generator's stray characters are
# among them.
ECHOED = ",#!%&^|[]`\\@';\r\t "


def answer_lines(stdout):
    """hylra-smt2's (or a peer's) answers: the lines sat, unsat, unknown."""
    return [line.strip() for line in stdout.split("\n") if line.strip() in ANSWERS]


def last_verdict(stdout):
    """hylra's last verdict, sat or unsat, or None."""
    found = VERDICT_RE.findall(stdout)
    return found[-1] if found else None


def plain_answer(stdout):
    """hylra-smt2's answer on an SMT-LIB 1 benchmark: its last line, after
    the characters that reading the file echoes; None when that is no answer."""
    lines = [line for line in stdout.split("\n") if line.strip(ECHOED)]
    last = lines[-1].strip(ECHOED) if lines else ""
    return last if last in ANSWERS else None


def oracle_answer(r):
    """A peer's answer from its run (hylratest.run.Result): sat, unsat,
    unknown (also when a limit stopped it) or error."""
    if r.stopped:
        return "unknown"
    out, err = r.stdout, r.stderr
    first = out.strip().split("\n", 1)[0].strip() if out.strip() else ""
    if first in ("sat", "unsat"):
        return first
    if "timeout" in out.lower() or "timeout" in err.lower():
        return "unknown"
    if "error" in out.lower() or "error" in err.lower() or (r.status != 0 and first != "unknown"):
        return "error"
    return "unknown"


class OutputGrammar:
    """The grammar of hylra's standard output.

        grammar.code("SMT loop")   -> "L" (None for a line of no kind)
        grammar.match(line)        -> (code, match object) or (None, None)
        grammar.is_files(codes)    -> the codes are those of whole files
    """

    def __init__(self, path=GRAMMAR_FILE):
        number = ""
        self.lines = []
        self.loop = self.file = None
        with open(path) as f:
            for raw in f:
                raw = raw.rstrip("\n")
                if not raw or raw.startswith("#"):
                    continue
                kind, _, rest = raw.partition(" ")
                if kind == "number":
                    number = rest
                elif kind == "line":
                    code, _, pattern = rest.partition(" ")
                    self.lines.append((code, re.compile(pattern.replace("{NUM}", number))))
                elif kind == "loop":
                    self.loop = rest
                elif kind == "file":
                    self.file = rest.replace("{LOOP}", self.loop)
                else:
                    raise ValueError(f"{path}: unknown entry {raw!r}")
        self.files = re.compile(f"(?:{self.file})*")

    def match(self, line):
        for code, pattern in self.lines:
            m = pattern.fullmatch(line)
            if m:
                return code, m
        return None, None

    def code(self, line):
        return self.match(line)[0]

    def is_files(self, codes):
        return self.files.fullmatch(codes) is not None


_grammar = None


def grammar():
    global _grammar
    if _grammar is None:
        _grammar = OutputGrammar()
    return _grammar


def without_echo(stdout):
    """hylra's output lines without what reading the files echoed: echo
    comes while a file is read, so before its first line "SMT loop" (on that
    line or on lines of its own), after the previous file's times line."""
    lines, reading = [], True
    for line in stdout.split("\n")[:-1] if stdout.endswith("\n") else stdout.split("\n"):
        if reading:
            if not line.endswith("SMT loop"):
                continue
            line, reading = "SMT loop", False
        elif grammar().code(line) == "X":
            reading = True
        lines.append(line)
    return lines


def check_hylra_output(stdout, statuses, echo_allowed=False):
    """Problems with hylra's standard output over files whose declared
    statuses (sat, unsat or unknown) are given: every line of a known kind,
    in the order of the grammar, a verdict and a times line per file, each
    verdict the declared one, running totals that never go down. With
    echo_allowed the files may hold characters that reading them echoes."""
    problems = []
    verdicts, totals, codes = [], [], []
    lines = without_echo(stdout) if echo_allowed else stdout.splitlines()
    for line in lines:
        code, m = grammar().match(line)
        if code is None:
            problems.append(f"unexpected output line: {line!r}")
            continue
        codes.append(code)
        if code == "X":
            totals.append(tuple(float(x) for x in m.groups()))
        elif code == "V":
            verdicts.append(m.group(1))
    if not problems and not grammar().is_files("".join(codes)):
        problems.append(f"output lines out of order (line codes {''.join(codes)})")
    if len(verdicts) != len(statuses) or len(totals) != len(statuses):
        problems.append(f"{len(verdicts)} verdicts and {len(totals)} times lines for {len(statuses)} files")
    for i, (verdict, status) in enumerate(zip(verdicts, statuses)):
        if status in ("sat", "unsat") and verdict != status:
            problems.append(f"file {i + 1}: verdict {verdict}, declared {status}")
    for before, after in zip(totals, totals[1:]):
        if any(a < b for a, b in zip(after, before)):
            problems.append(f"running totals went down: {before} then {after}")
    return problems


def classify_hylra(r, expected):
    """(outcome, verdict) for one hylra run (hylratest.run.Result) on a file
    whose :status is expected: ok, timeout, crash (a signal or a non-zero exit
    status), no-verdict, wrong (with "BAD ANSWER"), wrong-silent (without),
    bad-answer (a right verdict, and something on standard error)."""
    if r.stopped:
        return "timeout", None
    verdict = last_verdict(r.stdout)
    if r.status != 0:
        return "crash", verdict
    if verdict is None:
        return "no-verdict", None
    if verdict != expected:
        return ("wrong" if "BAD ANSWER" in r.stderr else "wrong-silent"), verdict
    if r.stderr.strip():
        return "bad-answer", verdict
    return "ok", verdict


def classify_smt2(r, expected):
    """(outcome, verdict) for one hylra-smt2 run on an SMT-LIB 1 file whose
    :status is expected (None: no :status, only a crash or a missing answer
    counts). A contradicted :status must be reported on standard error with
    a non-zero exit status."""
    if r.stopped:
        return "timeout", None
    answer = plain_answer(r.stdout)
    verdict = answer if answer in ("sat", "unsat") else None
    if r.status < 0:
        return "crash", verdict
    if verdict is None:
        return ("crash" if r.status != 0 else "no-verdict"), answer
    if expected is not None and verdict != expected:
        return ("wrong" if r.status != 0 and r.stderr.strip() else "wrong-silent"), verdict
    if r.status != 0:
        return "crash", verdict
    if r.stderr.strip():
        return "bad-answer", verdict
    return "ok", verdict
