(benchmark unfinished_comparison
:logic QF_LRA
:notes "expect: comparison: missing second expression"
:extrafuns ((x Real))
:formula (and (> x 1) (< (+ x 1 2) ))
