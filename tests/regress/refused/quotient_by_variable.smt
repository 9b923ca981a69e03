(benchmark quotient_by_variable
:logic QF_LRA
:notes "expect: non-linear term (/ 1 (+ x 1))"
:extrafuns ((x Real))
:formula (> (/ 1 (+ x 1)) 2)
)
