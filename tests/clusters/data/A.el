a1 a2
a2 a3
a3 a4
a4 a5
a5 a6
a6 a1
a1 a4
a2 a5
