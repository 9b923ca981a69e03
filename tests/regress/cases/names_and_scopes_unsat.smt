(benchmark names_and_scopes_unsat
:logic QF_LRA
:extrafuns ((x.1 Real))
:extrafuns ((exit Real))
:extrapreds ((p_1))
:status unsat
:formula (and
  (let (?y (- x.1 exit)) (and (>= ?y 2) (let (?y (~ ?y)) (>= ?y (~ 1)))))
  (flet ($f p_1) (iff $f p_1 (not (not $f)))))
)
