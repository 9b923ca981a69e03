; EXIT: 3
; STDERR: contradicts the declared status sat
; A declared :status that the answer contradicts: a line on standard error,
; the run goes on, and the exit status says so.
(set-logic QF_LRA)
(set-info :status sat)
(declare-fun x () Real)
(assert (and (> x 1) (< x 0)))
(check-sat)
(set-info :status unsat)
(check-sat)
