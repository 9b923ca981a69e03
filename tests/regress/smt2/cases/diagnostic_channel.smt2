; :diagnostic-output-channel takes effect: a contradicted :status is reported
; on standard output while the channel is "stdout", on standard error again
; once it is "stderr".
; EXIT: 3
; STDERR: error: the answer unsat contradicts the declared status sat (line 16)
(set-option :diagnostic-output-channel "stdout")
(get-option :diagnostic-output-channel)
(declare-const x Real)
(set-info :status unsat)
(assert (> x 0))
(check-sat)
(set-option :random-seed 5)
(get-option :random-seed)
(set-option :diagnostic-output-channel "stderr")
(assert (< x 0))
(set-info :status sat)
(check-sat)
(get-option :diagnostic-output-channel)
