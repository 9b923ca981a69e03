(benchmark flet_shadowing_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrapreds ((p))
:status sat
:formula (flet ($f (> x 2)) (and $f (flet ($f (< x 1)) (not $f)) (iff $f p)))
)
