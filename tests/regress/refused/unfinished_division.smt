(benchmark unfinished_division
:logic QF_LRA
:notes "expect: division: missing denominator"
:extrafuns ((x Real))
:formula (> (/ (+ x 1) ) 1)
