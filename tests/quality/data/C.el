c1 c2
