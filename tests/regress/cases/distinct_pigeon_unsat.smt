(benchmark distinct_pigeon_unsat
:logic QF_LRA
:extrafuns ((a Real))
:extrafuns ((b Real))
:extrafuns ((c Real))
:status unsat
:formula (and (distinct a b c) (>= a 0) (<= a 1) (>= b 0) (<= b 1) (>= c 0) (<= c 1)
  (or (= a 0) (= a 1)) (or (= b 0) (= b 1)) (or (= c 0) (= c 1)))
)
