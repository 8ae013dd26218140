b1 b2
b2 b3
b3 b4
