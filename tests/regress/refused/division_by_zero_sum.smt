(benchmark division_by_zero_sum
:logic QF_LRA
:notes "expect: division by zero in (/ 3 ?d)"
:extrafuns ((x Real))
:formula (let (?d (+ 2 (~ 2))) (> x (/ 3 ?d)))
)
