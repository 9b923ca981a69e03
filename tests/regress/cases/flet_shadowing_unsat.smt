(benchmark flet_shadowing_unsat
:logic QF_LRA
:extrafuns ((x Real))
:extrapreds ((p))
:status unsat
:formula (flet ($f (> x 2)) (and $f (flet ($f (< x 1)) (or $f (not p))) p))
)
