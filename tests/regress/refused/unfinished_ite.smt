(benchmark unfinished_ite
:logic QF_LRA
:notes "expect: ite: missing 'else' expression"
:extrafuns ((x Real))
:formula (> (ite (> x 1) (+ x 2) ) 1)
