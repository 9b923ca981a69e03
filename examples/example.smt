(benchmark example
  :source { a small scheduling puzzle: two jobs on one machine }
  :status sat
  :logic QF_LRA
  :extrafuns ((s1 Real))
  :extrafuns ((s2 Real))
  :extrapreds ((first))
  :formula
  (and (>= s1 0) (>= s2 0)
       (if_then_else first (>= s2 (+ s1 3)) (>= s1 (+ s2 (/ 5 2))))
       (< (+ s1 s2) 4)
       (distinct s1 s2)))
