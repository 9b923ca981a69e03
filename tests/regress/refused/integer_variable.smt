(benchmark integer_variable
:logic QF_LIA
:notes "expect: error: integer sort Int is not supported (x)"
:extrafuns ((x Int))
:status unsat
:formula
(= (* 2 x) 1)
)
