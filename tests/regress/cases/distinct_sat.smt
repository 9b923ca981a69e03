(benchmark distinct_sat
:logic QF_LRA
:extrafuns ((a Real))
:extrafuns ((b Real))
:extrafuns ((c Real))
:status sat
:formula (and (distinct a b c) (>= a 0) (<= a 1) (>= b 0) (<= b 1) (>= c 0) (<= c 1))
)
