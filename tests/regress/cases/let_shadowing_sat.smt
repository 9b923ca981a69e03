(benchmark let_shadowing_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status sat
:formula (let (?t (+ x 1)) (and (< ?t 2) (let (?t (* 2 y)) (> ?t 10)) (> ?t 0)))
)
