(benchmark names_and_scopes_sat
:logic QF_LRA
:extrafuns ((x.1 Real))
:extrafuns ((exit Real))
:extrafuns ((unused_1 Real))
:extrapreds ((push))
:extrapreds ((q_2))
:status sat
:assumption (> x.1 (~ 3))
:formula (and
  (let (?y (- x.1 exit 1)) (and (>= ?y 2) (let (?y (+ ?y ?y)) (<= ?y 10))))
  (flet ($f (< exit 0)) (and (iff $f push q_2) (flet ($f (not $f)) (if_then_else $f (= x.1 7) (= x.1 (~ 2))))))
  (distinct x.1 exit 4)
  (= (ite push x.1 exit) (+ exit (* 2 (~ x.1)) (* 3 x.1) (~ exit)))
  (= (- x.1) x.1)
  (not (= (+) 1))
  (= (*) 1))
)
