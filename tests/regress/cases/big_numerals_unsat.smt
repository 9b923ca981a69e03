(benchmark big_numerals_unsat
:logic QF_LRA
:extrafuns ((x Real))
:status unsat
:formula (and (> (* 100000000000000000000000000000 x) 300000000000000000000000000001) (< x 3))
)
