y1 y2
y1 y3
y2 y3
