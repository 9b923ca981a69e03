#!/usr/bin/env python3
"""The speed of hylra's doors, side by side (a measurement, not a test):
generates the problems of problems.py (many small incremental checks; one
large formula of about 5*10^5 terms) and replays each through hylra's Python
package and z3's Python API (bench_python.py), through the C++ interface
(bench_api_cpp) and as an SMT-LIB 2 script through hylra-smt2, one process
at a time, and prints the processor seconds of each (with --runs N, the
median of N runs, each figure on its own).

    run.py BUILD_DIR [--python /usr/bin/python3] [--runs N] [--doors python,cpp,smt2]

Goals: the Python door at most 0.5x z3py's processor time on the
incremental workload; the C++ door's overhead over the engine's own time
under 10%. The C++ door is measured in two ways (see FIGURES)."""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import problems  # noqa: E402

FIGURES = """\
C++ door figures (measured inside bench_api_cpp):
  C++ interface = the replay through the C++ interface, processor seconds.
  session      = the part of the replay inside the solver's session, the work
                 every door does, as hylra-smt2 does it after parsing:
                 declaring, compiling assertions, push/pop, checks with their
                 model checks, model values. The library times each call with
                 the steady clock, read in user space (a processor-clock read
                 is a system call, whose cost and aftermath would fall on the
                 figure); the session's share of the replay's steady-clock
                 time, one clock read per call taken out of each side, is
                 applied to the replay's processor seconds.
  over session = (replay - session) / session: the door's own overhead, that
                 is, making the terms in the Context and handing them over
                 (declaring their constants, commands, model reads).
  over checks  = (replay - check) / check: everything outside check() counted
                 as the door's, compiling the assertions and push/pop included.
  The check and terms figures come from a second replay that also reads the
  processor clock around each check and each assertion's terms (--detail);
  its own clock reads are not taken out."""


def limit():
    resource.setrlimit(resource.RLIMIT_CPU, (600, 600))


def run(command, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(command, capture_output=True, text=True, env=env, preexec_fn=limit, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    process = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out, process


def median_runs(runs, once):
    """Runs `once` (figures dict, answers text) `runs` times: the median of
    each figure, and the answers (the same every time)."""
    results = [once() for _ in range(runs)]
    figures = {k: statistics.median(r[0][k] for r in results) for k in results[0][0]}
    return figures, results[0][1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--doors", default="python,cpp,smt2")
    args = parser.parse_args()
    doors = args.doors.split(",")
    build = os.path.abspath(args.build)
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python") + os.pathsep + HERE)
    print(FIGURES)
    with tempfile.TemporaryDirectory() as folder:
        paths = problems.generate(folder)
        print(f"{'workload':12} {'door':22} {'seconds':>8}  answers (sat/unsat/unknown)")
        for name, (text, smt2) in paths.items():
            figures = {}
            if "python" in doors:
                for door in ("hylra", "z3"):
                    def once():
                        out, _ = run([args.python, os.path.join(HERE, "bench_python.py"), door, text], env=env)
                        seconds, *answers = out.stdout.split()
                        return {"seconds": float(seconds)}, "/".join(answers)
                    f, answers = median_runs(args.runs, once)
                    figures[f"python {door}"] = f["seconds"]
                    print(f"{name:12} {'Python ' + door:22} {f['seconds']:8.3f}  {answers}")
            if "cpp" in doors:
                program = os.path.join(build, "bench", "api", "bench_api_cpp")

                def once():
                    out, _ = run([program, text])
                    seconds, wall, session, calls, clock, _, _, *answers = out.stdout.split()
                    reads = float(calls) * float(clock)  # one read of each pair, on each side
                    inside = float(session) - reads
                    share = inside / max(float(wall) - 2 * reads, 1e-9)
                    f = {"cpp": float(seconds), "session": float(seconds) * share}
                    f["over session"] = 100 * (1 - share) / max(share, 1e-9)
                    out, _ = run([program, text, "--detail"])
                    seconds, _, _, _, _, check, terms, *_ = out.stdout.split()
                    f["check"] = float(check)
                    f["terms"] = float(terms)
                    # The ratios of each run: their medians are steadier than ratios of medians.
                    f["over check"] = 100 * (float(seconds) - f["check"]) / max(f["check"], 1e-9)
                    return f, "/".join(answers)
                f, answers = median_runs(args.runs, once)
                figures.update(f)
                print(f"{name:12} {'C++ interface':22} {f['cpp']:8.3f}  {answers}  (session {f['session']:.3f}; "
                      f"with --detail: check {f['check']:.3f}, terms {f['terms']:.3f})")
            if "smt2" in doors:
                def once():
                    out, process = run([os.path.join(build, "hylra-smt2"), smt2])
                    answers = [line for line in out.stdout.splitlines() if line in ("sat", "unsat", "unknown")]
                    return ({"seconds": process}, f"{answers.count('sat')}/{answers.count('unsat')}/"
                            f"{answers.count('unknown')}")
                f, answers = median_runs(args.runs, once)
                figures["smt2"] = f["seconds"]
                print(f"{name:12} {'hylra-smt2 (process)':22} {f['seconds']:8.3f}  {answers}")
            summary = []
            if "python hylra" in figures:
                summary.append(f"Python hylra / z3py = {figures['python hylra'] / figures['python z3']:.2f}")
            if "cpp" in figures:
                summary.append(f"C++ door over checks = {figures['over check']:.1f}%, "
                               f"over session = {figures['over session']:.1f}%")
                if "smt2" in figures:
                    summary.append(f"C++ door / hylra-smt2 = {figures['cpp'] / max(figures['smt2'], 1e-9):.2f}")
            print(f"{name:12} " + "; ".join(summary))


if __name__ == "__main__":
    main()
