"""The Python test tooling's shared library: what the regression runners, the
differential and damaged-input runs, the memcheck runner and the benchmark
scripts have in common.

  run        a program under a processor-time limit (a wall-clock limit only as
             a backstop), with its exit status, output and processor seconds
  oracles    z3 and cvc5 as oracles, always under such a limit
  manifest   the benchmark collections: MANIFEST.tsv, the known-slow lists,
             an SMT-LIB 1 benchmark's declared :status, the default paths
  answers    the answers of hylra, hylra-smt2 and the peers; hylra's output
             grammar (tests/helpers/output_grammar.txt); outcome classes
  smt2check  an SMT-LIB 2 reader and exact model checker, written apart from
             hylra-smt2
  cases      the scripted conformance cases of hylra-smt2: their header and
             the matching of an output against the expected one
  smt1tree   an SMT-LIB 1 benchmark as a tree: reading, printing, positions
  records    the fuzzing campaign's record lines and slow-instance lists

A program finds the package with one line before its imports, inserting the
tests/ folder into sys.path.
"""
