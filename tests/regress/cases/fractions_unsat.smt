(benchmark fractions_unsat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status unsat
:formula (and (= (/ x 3) (/ y 2)) (> x 0) (>= y x))
)
