; STDIN
; ARGS: --engine=offline
; The offline engine does not optimise: minimize and maximize are refused,
; and check-sat decides as before.
(set-logic QF_LRA)
(declare-const x Real)
(assert (< x 2))
(maximize x)
(minimize x)
(check-sat)
(get-objectives)
