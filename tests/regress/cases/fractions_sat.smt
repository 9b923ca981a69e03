(benchmark fractions_sat
:logic QF_LRA
:extrafuns ((x Real))
:status sat
:formula (and (> x (/ 1 3)) (< x (/ 34 100)) (not (= (* 3 x) 1)))
)
