(benchmark assumptions_unsat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((z Real))
:assumption (> z 4)
:assumption (< (+ x z) 3)
:formula (> x 0)
:status unsat
)
