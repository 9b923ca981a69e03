(benchmark division_by_zero
:logic QF_LRA
:notes "expect: division by zero in (/ x 0)"
:extrafuns ((x Real))
:formula (> (/ x 0) 1)
)
