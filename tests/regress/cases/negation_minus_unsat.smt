(benchmark negation_minus_unsat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status unsat
:formula (and (= (- x y) (~ (- y x 0))) (> (- x y 1) 0) (< (+ x (~ y)) 1))
)
