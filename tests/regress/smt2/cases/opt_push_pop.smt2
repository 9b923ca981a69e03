; ARGS: --engine=online
; Objectives are scoped like assertions: pop drops those declared above the
; level it returns to. check-sat-assuming optimises under its assumptions,
; and named terms in an objective can be used after it.
(set-logic QF_LRA)
(declare-const x Real)
(declare-const y Real)
(declare-const wide Bool)
(assert (and (<= 0 x) (<= 0 y)))
(assert (<= (+ x y) (ite wide 20 10)))
(minimize (- y x))
(push 1)
(maximize (! (+ x (* 2 y)) :named gain))
(check-sat)
(get-objectives)
(get-value (gain))
(check-sat-assuming (wide))
(get-objectives)
(get-value (gain))
(pop 1)
(check-sat-assuming ((not wide)))
(get-objectives)
(get-model)
