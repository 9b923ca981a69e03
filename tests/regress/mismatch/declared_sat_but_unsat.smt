(benchmark declared_sat_but_unsat
:logic QF_LRA
:notes "declares the wrong status on purpose: the run must say so and go on"
:extrafuns ((x Real))
:status sat
:formula (and (> x 1) (< x 1))
)
