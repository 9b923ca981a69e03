(benchmark constants_true_false
:logic QF_LRA
:extrafuns ((x Real))
:status unsat
:formula (and true (or false (< x x)) (implies false (> x 1)))
)
