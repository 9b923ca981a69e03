(benchmark unknown_status
:logic QF_LRA
:extrafuns ((x Real))
:status unknown
:formula (> x 1)
)
