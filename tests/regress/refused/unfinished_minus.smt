(benchmark unfinished_minus
:logic QF_LRA
:notes "expect: expression: missing closing parenthesis"
:extrafuns ((x Real))
:formula (> (- x 1 (* 2 x)
