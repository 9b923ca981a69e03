(benchmark stray_characters
:notes { hylra echoes characters that are outside any token; hylra-smt2 prints its answer line only }
:status sat
:extrafuns ((x Real))
:formula (and (< x 1) (> x 0))
) | # |
