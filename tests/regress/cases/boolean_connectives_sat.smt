(benchmark boolean_connectives_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrapreds ((p))
:extrapreds ((q))
:extrapreds ((r))
:status sat
:formula (and (iff p q r) (implies p (> x 1)) (if_then_else q (< x 2) (> x 5)) (or r (< x 0)) (not (= x (/ 3 2))))
)
