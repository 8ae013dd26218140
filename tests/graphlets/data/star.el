hub a
hub b
hub c
hub d
