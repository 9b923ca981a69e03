(benchmark strict_vs_nonstrict_point
:logic QF_LRA
:extrafuns ((x Real))
:status unsat
:formula (and (<= x 3) (> x 3))
)
