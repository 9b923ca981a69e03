; EXIT: 1
; Read from a file, the first error ends the run: the check-sat after an
; assertion that was refused is never answered.
(set-logic QF_LRA)
(declare-fun x () Real)
(assert (> x 1))
(check-sat)
(assert (> (* x x) 2))
(check-sat)
