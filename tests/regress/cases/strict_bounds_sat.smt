(benchmark strict_bounds_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status sat
:formula (and (< x y) (<= y (+ x 1)) (> x 0) (< y 1))
)
