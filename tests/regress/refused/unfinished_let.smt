(benchmark unfinished_let
:logic QF_LRA
:notes "expect: let: missing subformula"
:extrafuns ((x Real))
:formula (let (?y (* 2 x)) )
