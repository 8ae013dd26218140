c1 c2
c2 c3
c3 c4
c4 c5
c5 c6
c6 c1
c1 c4
c2 c5
