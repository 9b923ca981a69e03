(benchmark equality_chain_unsat
:logic QF_LRA
:extrafuns ((a Real))
:extrafuns ((b Real))
:extrafuns ((c Real))
:status unsat
:formula (and (= a b c) (< a c))
)
