(benchmark let_shadowing_unsat
:logic QF_LRA
:extrafuns ((x Real))
:status unsat
:formula (let (?t x) (let (?t (+ ?t 1)) (and (< ?t 1) (let (?u ?t) (> ?u 1)))))
)
