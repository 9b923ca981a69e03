#!/usr/bin/env python3
"""Runs the SAT solver and picosat side by side on uniform random 3-SAT.

usage: sat_vs_picosat.py SATDIMACS [COUNT] [VARIABLES] [RATIO] [SEED]

Generates COUNT instances (default 40 at 250 variables, clause ratio 4.26,
fixed seed, sat and unsat mixed) with gen3sat.py into a temporary folder,
runs the satdimacs front end and picosat on each, and prints per instance
the verdicts, both times, our conflicts/s and propagations/s, then the
totals and the time ratio (ours / picosat). A verdict disagreement is
reported and makes the exit status 1. Times are wall-clock seconds of the
whole process; each run is limited to 600 processor seconds.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))  # the hylratest package
from hylratest.run import run as run_program  # noqa: E402

# Processor seconds a solver may take on one instance (far above what one takes).
CPU_LIMIT = 600


def run(cmd):
    start = time.perf_counter()
    r = run_program(cmd, CPU_LIMIT)
    return time.perf_counter() - start, r.status, r.stdout


def stat(out, name):
    m = re.search(r"^c %s (\d+)" % name, out, re.M)
    return int(m.group(1)) if m else 0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip())
    ours = sys.argv[1]
    gen_args = sys.argv[2:]
    picosat = shutil.which("picosat")
    if picosat is None:
        sys.exit("picosat not found on PATH")
    workdir = tempfile.mkdtemp(prefix="sat-bench-")
    try:
        subprocess.run([sys.executable, os.path.join(HERE, "gen3sat.py"), workdir] + gen_args, check=True)
        files = sorted(f for f in os.listdir(workdir) if f.endswith(".cnf"))
        names = {10: "sat", 20: "unsat"}
        print("%-16s %-6s %9s %9s %7s %11s %13s" % (
            "instance", "answer", "ours s", "picosat s", "ratio", "conflicts/s", "propagations/s"))
        total_ours = total_pico = 0.0
        total_conf = total_props = 0
        bad = 0
        counts = {"sat": 0, "unsat": 0}
        for f in files:
            path = os.path.join(workdir, f)
            t_ours, rc_ours, out = run([ours, path])
            t_pico, rc_pico, _ = run([picosat, path])
            answer = names.get(rc_ours, "error")
            if rc_ours != rc_pico or answer == "error":
                bad += 1
                answer += "!"
            else:
                counts[answer] += 1
            solve = float(re.search(r"^c solve time ([0-9.]+)", out, re.M).group(1)) if rc_ours in names else 0
            conf, props = stat(out, "conflicts"), stat(out, "propagations")
            total_ours += t_ours
            total_pico += t_pico
            total_conf += conf
            total_props += props
            print("%-16s %-6s %9.3f %9.3f %7.2f %11.0f %13.0f" % (
                f, answer, t_ours, t_pico, t_ours / t_pico if t_pico > 0 else 0,
                conf / solve if solve > 0 else 0, props / solve if solve > 0 else 0))
        print("%-16s %-6s %9.3f %9.3f %7.2f %11.0f %13.0f" % (
            "total", "", total_ours, total_pico, total_ours / total_pico if total_pico > 0 else 0,
            total_conf / total_ours if total_ours > 0 else 0, total_props / total_ours if total_ours > 0 else 0))
        print("%d sat, %d unsat, %d disagreements; time ratio ours/picosat = %.3f" % (
            counts["sat"], counts["unsat"], bad, total_ours / total_pico if total_pico > 0 else 0))
        return 1 if bad else 0
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
