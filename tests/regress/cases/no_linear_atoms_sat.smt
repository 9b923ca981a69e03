(benchmark no_linear_atoms_sat
:logic QF_LRA
:extrapreds ((p))
:extrapreds ((q))
:status sat
:formula (and (or p q) (not (and p q)))
)
