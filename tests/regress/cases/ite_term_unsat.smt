(benchmark ite_term_unsat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:extrapreds ((p))
:status unsat
:formula (and (= y (ite p (+ x 1) (- x 1))) (> y (+ x 1)))
)
