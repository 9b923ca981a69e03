"""Runs a program the way every test runs one: under a limit of processor
seconds, set with RLIMIT_CPU in the child before it starts, so that a loaded
machine makes a run slower but never makes it fail. A wall-clock limit (by
default ten times the processor limit and a minute) is only a backstop
against a process that sleeps or waits for input.

    r = run([program, path], cpu=30)
    r.status    exit status (negative: the signal that ended the process)
    r.stopped   a limit ended it (the processor limit, or the backstop)
    r.stdout, r.stderr, r.cpu (processor seconds of the process and of the
                children it waited for)

Several threads may run programs at once: each result is read from its own
process with wait4.
"""
import collections
import errno
import math
import os
import resource
import signal
import subprocess
import threading
import time

Result = collections.namedtuple("Result", "status stdout stderr cpu stopped")


def cpu_limit(seconds):
    """A preexec_fn that limits the child to `seconds` of processor time
    (rounded up, at least one): SIGXCPU then, SIGKILL two seconds later."""
    n = max(1, int(math.ceil(seconds)))

    def set_limit():
        # Under a runner that is limited itself, the limit cannot go higher.
        hard = resource.getrlimit(resource.RLIMIT_CPU)[1]
        if hard == resource.RLIM_INFINITY:
            resource.setrlimit(resource.RLIMIT_CPU, (n, n + 2))
        else:
            resource.setrlimit(resource.RLIMIT_CPU, (min(n, hard), min(n + 2, hard)))
    return set_limit


def _start(cmd, stdin, cwd, env, limit):
    """Popen, retried for a while when the executable is being relinked."""
    for attempt in range(10):
        try:
            return subprocess.Popen(cmd, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd,
                                    env=env, preexec_fn=cpu_limit(limit))
        except OSError as e:
            if e.errno not in (errno.ETXTBSY, errno.ENOENT) or attempt == 9 or os.sep not in cmd[0]:
                raise
            time.sleep(3)


def run(cmd, cpu, input=None, stdin=None, cwd=None, env=None, wall=None):
    """Runs cmd with at most `cpu` processor seconds. Standard input: the text
    (or bytes) `input`, else the file named `stdin`, else nothing. `wall`:
    the backstop in seconds (default 10 * cpu + 60)."""
    limit = max(1, int(math.ceil(cpu)))
    wall = 10 * limit + 60 if wall is None else wall
    source = open(stdin, "rb") if stdin is not None and input is None else None
    try:
        p = _start(cmd, subprocess.PIPE if input is not None else (source or subprocess.DEVNULL), cwd, env, limit)
    finally:
        if source:
            source.close()
    chunks = {}

    def drain(name, pipe):
        chunks[name] = pipe.read()
        pipe.close()

    def feed(data):
        try:
            p.stdin.write(data)
        except (BrokenPipeError, OSError):
            pass  # the program stopped reading; what it did is in its output
        finally:
            try:
                p.stdin.close()
            except OSError:
                pass

    threads = [threading.Thread(target=drain, args=("out", p.stdout), daemon=True),
               threading.Thread(target=drain, args=("err", p.stderr), daemon=True)]
    if input is not None:
        data = input.encode() if isinstance(input, str) else input
        threads.append(threading.Thread(target=feed, args=(data,), daemon=True))
    for t in threads:
        t.start()
    deadline = time.monotonic() + wall
    killed = False
    for t in threads:
        t.join(max(0.0, deadline - time.monotonic()))
        if t.is_alive() and not killed:
            p.kill()
            killed = True
    for t in threads:
        # A child of the program may still hold the pipes open after the
        # kill: its output is given up after a while.
        t.join(10 if killed else None)
    _, wait_status, usage = os.wait4(p.pid, 0)
    p.returncode = status = os.waitstatus_to_exitcode(wait_status)
    used = usage.ru_utime + usage.ru_stime
    # The processor time reported for a child can fall short of the limit that
    # stopped it by a few scheduler ticks on a busy machine.
    stopped = killed or status == -signal.SIGXCPU or (status == -signal.SIGKILL and used >= 0.75 * limit)
    return Result(status, chunks.get("out", b"").decode(errors="replace"),
                  chunks.get("err", b"").decode(errors="replace"), used, stopped)


def describe(r):
    """A short account of how a run ended, for failure messages."""
    if r.stopped:
        return "stopped by a limit after %.1f processor seconds" % r.cpu
    if r.status < 0:
        return "ended by signal %d" % -r.status
    return "exit status %d" % r.status
