(benchmark product_of_variables
:logic QF_LRA
:notes "expect: non-linear term (* x y)"
:extrafuns ((x Real))
:extrafuns ((y Real))
:formula (and (> x 0) (< (* x y) 1))
)
