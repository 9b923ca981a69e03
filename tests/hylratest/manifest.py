"""The benchmark collections and what is known about their files.

Both collections (SMT-LIB 1 in ../shared/benchmarks, SMT-LIB 2 in
../shared/benchmarks-smt2) list their files in MANIFEST.tsv, one row per file
with a header line. The known-slow lists of tests/regress name the files a
test does not run yet: a path, then the reason, per line; lines starting with
"#" are comments.
"""
import csv
import os
import re

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TESTS)
SHARED = os.path.normpath(os.path.join(ROOT, "..", "shared"))
BENCHMARKS = os.path.join(SHARED, "benchmarks")
BENCHMARKS_SMT2 = os.path.join(SHARED, "benchmarks-smt2")
# The collection's SMT-LIB 1 to SMT-LIB 2 converter; HYLRA_SMT1_TO_SMT2 names another.
CONVERTER = os.environ.get("HYLRA_SMT1_TO_SMT2") or os.path.join(SHARED, "tools", "smt1_to_smt2.py")

STATUS_RE = re.compile(r":status\s+(sat|unsat|unknown)")


def declared_status(path):
    """The :status an SMT-LIB 1 benchmark declares (unknown without one)."""
    with open(path, encoding="latin-1") as f:
        m = STATUS_RE.search(f.read())
    return m.group(1) if m else "unknown"


def rows(benchmarks, accepted_only=False):
    """The rows of BENCHMARKS/MANIFEST.tsv as dicts; accepted_only: those
    whose "accepted" column says yes (the SMT-LIB 1 collection)."""
    with open(os.path.join(benchmarks, "MANIFEST.tsv"), newline="", encoding="utf-8") as f:
        found = list(csv.DictReader(f, delimiter="\t"))
    return [r for r in found if r.get("accepted") == "yes"] if accepted_only else found


def read_known(path):
    """{path: reason} of a known-slow list."""
    known = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, reason = line.partition(" ")
                known[name] = reason.strip()
    return known


def unlisted(rows, known, note=lambda path, reason: None):
    """The rows whose file a known-slow list ({path: reason}) does not name;
    note(path, reason) is called for each file it names."""
    for row in rows:
        if row["path"] in known:
            note(row["path"], known[row["path"]])
        else:
            yield row


def known_answers(benchmarks):
    """(path relative to the SMT-LIB 1 collection, answer) of every accepted
    benchmark whose answer is known: the declared status, or else cvc4's."""
    answers = []
    for r in rows(benchmarks, accepted_only=True):
        want = r["declared_status"] if r["declared_status"] in ("sat", "unsat") else r["cvc4_answer"]
        if want in ("sat", "unsat"):
            answers.append((r["path"], want))
    return answers


def expected_answers(row):
    """Per check-sat of an SMT-LIB 2 collection file: sat or unsat where z3
    and cvc5 agree (or only one answered; where neither did, the declared
    status), None where no answer can be relied on."""
    n = int(row["check_sat_count"])
    split = lambda s: (s.split(",") + ["none"] * n)[:n]  # noqa: E731
    z3, cvc5, declared = split(row["z3_answer"]), split(row["cvc5_answer"]), split(row["declared_status"])
    result = []
    for a, b, d in zip(z3, cvc5, declared):
        known = {x for x in (a, b) if x in ("sat", "unsat")}
        if len(known) == 1:
            result.append(known.pop())
        elif not known and d in ("sat", "unsat"):
            result.append(d)
        else:
            result.append(None)
    return result


def allowed_exits(row, expected):
    """The exit statuses a run of the SMT-LIB 2 collection file of `row` may
    end with, given its expected answers: 0; 3 when a declared status is
    contradicted by the peers too; 1 when the peers also report an error."""
    declared = row["declared_status"].split(",")
    wrong_status = any(d in ("sat", "unsat") and e is not None and d != e for d, e in zip(declared, expected))
    peer_errors = int(row["z3_error_lines"] or 0) + int(row["cvc5_error_lines"] or 0) > 0
    return {0} | ({3} if wrong_status else set()) | ({1} if peer_errors else set())
