(benchmark unfinished_if_then_else
:logic QF_LRA
:notes "expect: if_then_else: missing 'else' subformula"
:extrafuns ((x Real))
:formula (if_then_else (> x 1) (< x 3) )
