(benchmark declared_unsat_but_sat
:logic QF_LRA
:notes "declares the wrong status on purpose: the run must say so and go on"
:extrafuns ((x Real))
:status unsat
:formula (>= x 1)
)
