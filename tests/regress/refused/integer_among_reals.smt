(benchmark integer_among_reals
:logic QF_LIRA
:notes "expect: error: integer sort Int is not supported (n)"
:extrafuns ((r Real))
:extrafuns ((n Int))
:extrafuns ((m Int))
:formula
(and (< 0 n) (< n 1) (= m (+ n r)))
)
