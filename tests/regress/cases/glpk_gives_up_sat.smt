(benchmark glpk_gives_up_sat
:source { 1 < x + y < 1 + 2^-60: rounded inwards to doubles, the two strict bounds of the sum cross, GLPK gives no answer and the exact check decides alone }
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status sat
:formula (and (< 1 (+ x y)) (< (+ x y) (+ 1 (/ 1 1152921504606846976))))
)
