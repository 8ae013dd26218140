a b
b c
c a
c d
