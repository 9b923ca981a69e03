(benchmark boolean_connectives_unsat
:logic QF_LRA
:extrafuns ((x Real))
:extrapreds ((p))
:extrapreds ((q))
:status unsat
:formula (and (iff p (not q)) (if_then_else p (> x 1) (< x 0)) (implies q (> x 3)) (< x 1))
)
