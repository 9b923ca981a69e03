(benchmark ite_nested_unsat
:logic QF_LRA
:extrafuns ((x Real))
:status unsat
:formula (and (> (ite (> x 0) (ite (> x 10) 3 2) 1) 2) (< x 5))
)
