(benchmark big_numerals_sat
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status sat
:formula (and (>= (* 100000000000000000000000000000 x) 300000000000000000000000000000) (<= x 3)
  (= (+ x y) 18446744073709551617) (> y 18446744073709551613))
)
