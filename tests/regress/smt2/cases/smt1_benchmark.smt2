(benchmark hand_written
:logic QF_LRA
:extrafuns ((x Real))
:extrafuns ((y Real))
:status unsat
:formula (and (< x y) (< y x))
)
