(benchmark unfinished_flet
:logic QF_LRA
:notes "expect: flet: missing subformula"
:extrafuns ((x Real))
:formula (flet ($p (> x 1)) )
