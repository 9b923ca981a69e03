#!/usr/bin/env python3
"""The speed of hylra's doors, side by side (a measurement, not a test):
generates the problems of problems.py (many small incremental checks; one
large formula of about 5*10^5 terms) and replays each through hylra's Python
package and z3's Python API (bench_python.py), through the C++ interface
(bench_api_cpp) and as an SMT-LIB 2 script through hylra-smt2, one process
at a time, and prints the processor seconds of each.

    run.py BUILD_DIR [--python /usr/bin/python3]

Goals: the Python door at most 0.5x z3py's processor time on the
incremental workload; the C++ door's time over the processor time of its
checks (the engine and the exact model check, as in hylra-smt2's check-sat)
under 10%."""
import argparse
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import problems  # noqa: E402


def limit():
    resource.setrlimit(resource.RLIMIT_CPU, (600, 600))


def run(command, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(command, capture_output=True, text=True, env=env, preexec_fn=limit, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    process = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out, process


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--python", default="/usr/bin/python3")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python") + os.pathsep + HERE)
    with tempfile.TemporaryDirectory() as folder:
        paths = problems.generate(folder)
        print(f"{'workload':12} {'door':22} {'seconds':>8}  answers (sat/unsat/unknown)")
        for name, (text, smt2) in paths.items():
            figures = {}
            for door in ("hylra", "z3"):
                out, _ = run([args.python, os.path.join(HERE, "bench_python.py"), door, text], env=env)
                seconds, *answers = out.stdout.split()
                figures[f"python {door}"] = float(seconds)
                print(f"{name:12} {'Python ' + door:22} {float(seconds):8.3f}  {'/'.join(answers)}")
            out, _ = run([os.path.join(build, "bench", "api", "bench_api_cpp"), text])
            seconds, check_time, *answers = out.stdout.split()
            figures["cpp"], figures["engine"] = float(seconds), float(check_time)
            print(f"{name:12} {'C++ interface':22} {float(seconds):8.3f}  {'/'.join(answers)}"
                  f"  (in check: {float(check_time):.3f})")
            out, process = run([os.path.join(build, "hylra-smt2"), "--stats", smt2])
            answers = [line for line in out.stdout.splitlines() if line in ("sat", "unsat", "unknown")]
            print(f"{name:12} {'hylra-smt2 (process)':22} {process:8.3f}  {answers.count('sat')}/"
                  f"{answers.count('unsat')}/{answers.count('unknown')}")
            print(f"{name:12} Python hylra / z3py = {figures['python hylra'] / figures['python z3']:.2f}; "
                  f"C++ door over its checks = "
                  f"{100 * (figures['cpp'] - figures['engine']) / max(figures['engine'], 1e-9):.0f}%; "
                  f"C++ door / hylra-smt2 = {figures['cpp'] / max(process, 1e-9):.2f}")


if __name__ == "__main__":
    main()
