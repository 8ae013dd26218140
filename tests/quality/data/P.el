p1 p2
p2 p3
p3 p1
p3 p4
p4 p5
