(benchmark nonstrict_point_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status sat
:formula (and (<= x 3) (>= x 3) (>= (+ x y) 6) (<= y 3))
)
