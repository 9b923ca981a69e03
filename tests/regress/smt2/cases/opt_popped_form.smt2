; ARGS: --engine=online
; The row of a form leaves the simplex when a pop retires every atom on it.
; An objective over that form brings the row back and keeps it: atoms of a
; later popped level on the same form leave it in place.
(set-logic QF_LRA)
(declare-const x Real)
(declare-const y Real)
(assert (<= 0 x 1))
(assert (<= y 6))
(push 1)
(assert (<= (+ x y) 3))
(check-sat)
(pop 1)
(maximize (+ x y))
(check-sat)
(get-objectives)
(push 1)
(assert (<= (+ x y) 5))
(check-sat)
(get-objectives)
(pop 1)
(check-sat)
(get-objectives)
