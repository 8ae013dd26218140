q1 q2
q2 q3
q3 q4
q4 q5
q5 q6
q1 q3
q2 q6
q2 q5
