(benchmark unfinished_distinct
:logic QF_LRA
:notes "expect: distinct: missing closing parenthesis"
:extrafuns ((x Real))
:formula (or (not (> x 1)) (iff (= x (+ x 3)) (distinct x (ite (> x 1) (/ x 3) (~ x))
