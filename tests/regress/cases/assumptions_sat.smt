(benchmark assumptions_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((z Real))
:assumption (> z 4)
:assumption (< (+ x z) 5)
:formula (> x 0)
:status sat
)
