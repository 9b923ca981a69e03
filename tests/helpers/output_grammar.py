"""Reader of output_grammar.txt, the grammar of hylra's standard output.

    grammar = OutputGrammar()
    grammar.code("SMT loop")             -> "L" (None for a line of no kind)
    grammar.match(line)                  -> (code, match object) or (None, None)
    grammar.is_files(codes)              -> the codes are those of whole files
"""
import os
import re

GRAMMAR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "output_grammar.txt")


class OutputGrammar:
    def __init__(self, path=GRAMMAR):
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
