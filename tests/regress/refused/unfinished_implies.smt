(benchmark unfinished_implies
:logic QF_LRA
:notes "expect: implies: missing second formula"
:extrafuns ((x Real))
:formula (implies (> x 1) )
