(benchmark equality_chain_sat
:logic QF_LRA
:extrafuns ((a Real))
:extrafuns ((b Real))
:extrafuns ((c Real))
:status sat
:formula (and (= a b c) (= (+ a b) 4) (not (= c 3)))
)
