(benchmark ite_term_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:extrapreds ((p))
:status sat
:formula (and (= y (ite p (+ x 1) (- x 1))) (< y x) (> (ite (> x 2) x 0) 5))
)
