"""z3 and cvc5 as oracles: their answers on an SMT-LIB 2 file, or z3's on a
script given as text, always under a processor-time limit like every other
program a test runs."""
import shutil

from hylratest.answers import oracle_answer
from hylratest.run import run


def z3():
    """z3's path, or None when it is not installed."""
    return shutil.which("z3")


class Oracles:
    """z3 and (unless use_cvc5 is false) cvc5 where installed, each run
    under `cpu` processor seconds."""

    def __init__(self, cpu, use_cvc5=True):
        self.cpu = cpu
        self.z3 = z3()
        self.cvc5 = shutil.which("cvc5") if use_cvc5 else None

    def ask(self, smt2):
        """{name: (answer, processor seconds, output)} for each oracle on the file."""
        res = {}
        for name, cmd in (("z3", [self.z3, "-smt2"]), ("cvc5", [self.cvc5, "--lang", "smt2"])):
            if cmd[0]:
                r = run(cmd + [smt2], self.cpu)
                res[name] = (oracle_answer(r), r.cpu, r.stdout + r.stderr)
        return res


def z3_script(text, cpu=60):
    """z3 on a script given as text (hylratest.run.Result); z3 must be installed."""
    return run([z3() or "z3", "-in"], cpu, input=text)
