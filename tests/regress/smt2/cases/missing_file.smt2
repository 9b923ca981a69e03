; STDIN
; ARGS: no-such-file.smt2
; EXIT: 2
; STDERR: cannot open no-such-file.smt2
