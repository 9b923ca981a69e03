(benchmark many_rounds_unsat
:logic QF_LRA
:extrafuns ((x1 Real))
:extrafuns ((x2 Real))
:extrafuns ((x3 Real))
:extrafuns ((x4 Real))
:status unsat
:formula (and (or (> (+ x1 x2) 4) (> (- x1 x2) 4)) (or (> (+ x2 x3) 4) (> (- x2 x3) 4))
  (or (> (+ x3 x4) 4) (> (- x3 x4) 4)) (< (+ x1 x2 x3 x4) 1) (> x1 (~ 1)) (< x1 1) (> x2 (~ 1)) (< x2 1)
  (> x3 (~ 1)) (< x3 1) (> x4 (~ 1)) (< x4 1))
)
