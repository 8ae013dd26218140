a1 a2
a2 a3
