# Fuzzing harnesses.
