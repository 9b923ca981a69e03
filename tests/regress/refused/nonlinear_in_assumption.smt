(benchmark nonlinear_in_assumption
:logic QF_LRA
:notes "expect: non-linear term (* (+ x 1) (+ x 2))"
:extrafuns ((x Real))
:assumption (> (* (+ x 1) (+ x 2)) 0)
:formula (> x 0)
)
