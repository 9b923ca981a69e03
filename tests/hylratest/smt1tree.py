"""An SMT-LIB 1 benchmark as a tree of tokens, for the tools that change
benchmarks (the minimiser, the damaged-input run): reading (the same lexical
rules as hylra), printing, and the positions of the formulas and terms with
their role, to look at and replace nodes by path.

Leaves are strings: identifiers, numerals, operator symbols, ":word"
attribute names, and strings kept with their delimiters. Characters that
hylra ignores (it echoes them) are dropped.
"""

ID_START = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_$?")
ID_CHARS = ID_START | set("0123456789.")
DIGITS = set("0123456789")

FORMULA_LISTS = {"and", "or", "iff"}
TERM_LISTS = {"+", "-", "*"}
CMP = {"<", "<=", ">", ">="}


# ---------------------------------------------------------------------------
# Reading and printing.

def read(text):
    i, n = 0, len(text)
    stack = [[]]
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif c == "(":
            stack.append([])
            i += 1
        elif c == ")":
            if len(stack) == 1:
                raise ValueError("unbalanced ')'")
            top = stack.pop()
            stack[-1].append(top)
            i += 1
        elif c in "{\"":
            j = text.find("}" if c == "{" else '"', i + 1)
            if j < 0:
                i += 1
                continue
            stack[-1].append(text[i:j + 1])
            i = j + 1
        elif c in DIGITS or (c in "+-" and i + 1 < n and text[i + 1] in DIGITS):
            j = i + 1
            while j < n and text[j] in DIGITS:
                j += 1
            stack[-1].append(text[i:j])
            i = j
        elif c in "<>":
            if text.startswith("=", i + 1):
                stack[-1].append(c + "=")
                i += 2
            else:
                stack[-1].append(c)
                i += 1
        elif c in "=+-*/~":
            stack[-1].append(c)
            i += 1
        elif c == ":":
            j = i + 1
            while j < n and text[j] in " \t\r\n":
                j += 1
            k = j
            while k < n and text[k] in ID_CHARS:
                k += 1
            stack[-1].append(":" + text[j:k])
            i = k
        elif c in ID_START:
            j = i + 1
            while j < n and text[j] in ID_CHARS:
                j += 1
            stack[-1].append(text[i:j])
            i = j
        else:
            i += 1
    if len(stack) != 1:
        raise ValueError("unclosed '('")
    return stack[0]


def show(e):
    if isinstance(e, str):
        return e
    return "(" + " ".join(show(x) for x in e) + ")"


def show_benchmark(top):
    """The benchmark with one attribute per line."""
    out = []
    for b in top:
        if isinstance(b, list) and len(b) >= 2 and b[0] == "benchmark":
            parts = ["(benchmark " + show(b[1])]
            items = b[2:]
            k = 0
            while k < len(items):
                if isinstance(items[k], str) and items[k].startswith(":") and k + 1 < len(items):
                    parts.append(items[k] + " " + show(items[k + 1]))
                    k += 2
                else:
                    parts.append(show(items[k]))
                    k += 1
            out.append("\n".join(parts) + "\n)")
        else:
            out.append(show(b))
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# Positions: every node of the formulas with its role (formula or term).

def walk_formula(e, path, acc):
    acc.append((path, "F"))
    if not isinstance(e, list) or not e or not isinstance(e[0], str):
        return
    op = e[0]
    if op in CMP or op in ("=", "distinct"):
        for i in range(1, len(e)):
            walk_term(e[i], path + (i,), acc)
    elif op in FORMULA_LISTS or op in ("not", "implies", "if_then_else"):
        for i in range(1, len(e)):
            walk_formula(e[i], path + (i,), acc)
    elif op in ("flet", "let") and len(e) == 3 and isinstance(e[1], list) and len(e[1]) == 2:
        if op == "flet":
            walk_formula(e[1][1], path + (1, 1), acc)
        else:
            walk_term(e[1][1], path + (1, 1), acc)
        walk_formula(e[2], path + (2,), acc)


def walk_term(e, path, acc):
    acc.append((path, "T"))
    if not isinstance(e, list) or not e or not isinstance(e[0], str):
        return
    op = e[0]
    if op in TERM_LISTS or op in ("/", "~"):
        for i in range(1, len(e)):
            walk_term(e[i], path + (i,), acc)
    elif op == "ite":
        if len(e) > 1:
            walk_formula(e[1], path + (1,), acc)
        for i in range(2, len(e)):
            walk_term(e[i], path + (i,), acc)


def positions(top):
    acc = []
    for bi, b in enumerate(top):
        if not (isinstance(b, list) and len(b) >= 2 and b[0] == "benchmark"):
            continue
        for k in range(2, len(b) - 1):
            if b[k] in (":formula", ":assumption"):
                walk_formula(b[k + 1], (bi, k + 1), acc)
    return acc


def get(top, path):
    e = top
    for i in path:
        e = e[i]
    return e


def replaced(top, path, new):
    """A copy of top with the node at path replaced (new None: removed)."""
    if not path:
        return new
    top = list(top)
    if len(path) == 1:
        if new is None:
            del top[path[0]]
        else:
            top[path[0]] = new
        return top
    top[path[0]] = replaced(top[path[0]], path[1:], new)
    return top


def size(e):
    return 1 if isinstance(e, str) else 1 + sum(size(x) for x in e)
