"""The fuzzing campaign's records, written the same way by the differential
runner over generated benchmarks (tests/fuzz/difftest.py) and the one over
generated scripts (tests/fuzz/scriptdiff.py).

A campaign record (tests/fuzz/campaign.tsv) gets one line per run: date,
commit, programs, oracles, profile, seeds, counts, times. A run of ours
that takes more than a factor times the fastest oracle's processor time is a
slow instance: its input is kept in the results folder beside slow.tsv,
which gets a line, and the run lists it at the end.
"""
import datetime
import os
import subprocess

from hylratest.manifest import TESTS

PEERS = ("z3", "cvc5")
RECORD_HEADER = ("date_utc\tcommit\tprograms\toracles\tprofile\tseeds\tinstances\texpected"
                 "\toutcomes\tcpu_seconds\twall_seconds\n")
# The code a campaign runs: a change here that is not committed yet marks the
# record line's commit with "+".
TOOLS = [os.path.join(TESTS, "fuzz"), os.path.join(TESTS, "hylratest")]


def slow_runs(times, peer_answered, factor, minimum):
    """[(program, its seconds, best peer's seconds)] for the programs under
    test in `times` slower than `factor` times the fastest peer that answered
    (and slower than `minimum` seconds)."""
    peers = [times[p] for p in PEERS if p in times and peer_answered.get(p)]
    if not peers:
        return []
    best = min(peers)
    return [(name, t, best) for name, t in sorted(times.items())
            if name not in PEERS and t > minimum and t > factor * best]


def append_record(path, fields):
    """Appends one line to the campaign record at path (with the header when
    the file is new); fields from the commit to the wall time."""
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M")
    new = not os.path.exists(path)
    with open(path, "a") as fh:
        if new:
            fh.write(RECORD_HEADER)
        fh.write("\t".join([now] + fields) + "\n")


def keep_slow(results, seed, profile, name, t, best, text, suffix):
    """Keeps the input of a slow run beside slow.tsv, adds its line and says so."""
    with open(os.path.join(results, "slow-%s-seed%d%s" % (name, seed, suffix)), "w", newline="") as fh:
        fh.write(text)
    with open(os.path.join(results, "slow.tsv"), "a") as fh:
        fh.write("%d\t%s\t%s\t%.2f\t%.3f\n" % (seed, profile, name, t, best))
    print("SLOW seed %d: %s %.2fs, best oracle %.3fs" % (seed, name, t, best), flush=True)


def print_slow(a, slow, kept):
    """The end-of-run list of slow runs (a: the run's arguments, with
    slow_factor, slow_min and results); `kept` when inputs were kept."""
    print("slow instances (over %gx the best oracle and %gs): %d" % (a.slow_factor, a.slow_min, len(slow)))
    for seed, name, t, best in slow:
        print("  seed %d\t%s\t%.2fs\tbest oracle %.3fs" % (seed, name, t, best))
    if kept:
        print("results kept in %s (summary.tsv, slow.tsv)" % a.results)


def current_commit():
    """The checked-out commit, read when a run starts (the code it runs), with
    "+" when the fuzzing tools have changes not yet committed."""
    def git(*args):
        try:
            return subprocess.run(["git", "-C", TESTS] + list(args), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True).stdout.strip()
        except OSError:
            return ""
    commit = git("rev-parse", "--short", "HEAD") or "-"
    changed = git("status", "--porcelain", "--", *TOOLS)
    if any(line.strip() and not line.endswith("campaign.tsv") for line in changed.splitlines()):
        commit += "+"
    return commit
