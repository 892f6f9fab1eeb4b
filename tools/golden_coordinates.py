#!/usr/bin/env python3
"""Golden coordinates of the reduced stress construction.

A second, separate implementation of the construction in Python, used to
check the C++ code to the bit. Every stored quantity is rounded to a 32-bit
float; the arithmetic in between is Python's double. The inputs are angles
in degrees and a stress ratio; the angles are turned into radians as the ZEL
reader does (a single-precision product with the float nearest pi/180).

Prints one C++ table row per input, after a comment with its degrees: the
five input floats (radians) and the five coordinates, as bit patterns.

Usage: python3 tools/golden_coordinates.py
"""

import math
import random
import struct


def f32(value):
    """Rounds a double to the nearest 32-bit float (ties to even)."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def from_bits(pattern):
    return struct.unpack("<f", struct.pack("<I", pattern))[0]


HALF_PI = from_bits(0x3FC90FDB)
ROOT_TWO = from_bits(0x3FB504F3)
DEGREE = from_bits(0x3C8EFA35)
B_THIRD = from_bits(0x3F13CD3A)
B_LOW = from_bits(0xBF49E69D)
B_HIGH = from_bits(0x3E58658C)

# By rows, as a geologist would write the basis down.
BASIS6_ROWS = [
    [B_THIRD, B_THIRD, B_THIRD, 0.0, 0.0, 0.0],
    [B_LOW, B_HIGH, B_THIRD, 0.0, 0.0, 0.0],
    [B_HIGH, B_LOW, B_THIRD, 0.0, 0.0, 0.0],
    [0.0, 0.0, 0.0, 1.0, 0.0, 0.0],
    [0.0, 0.0, 0.0, 0.0, 1.0, 0.0],
    [0.0, 0.0, 0.0, 0.0, 0.0, 1.0],
]


def axis(trend, plunge):
    colatitude = f32(HALF_PI + plunge)
    azimuth = f32(HALF_PI - trend)
    return [
        f32(math.sin(colatitude) * math.cos(azimuth)),
        f32(math.sin(colatitude) * math.sin(azimuth)),
        f32(math.cos(colatitude)),
    ]


def cross(a, b):
    return [
        f32(a[1] * b[2] - a[2] * b[1]),
        f32(a[2] * b[0] - a[0] * b[2]),
        f32(a[0] * b[1] - a[1] * b[0]),
    ]


def product(a, b, transpose_b=False):
    """a . b (or a . b^T), each element rounded after every addition."""
    out = [[0.0] * 3 for _ in range(3)]
    for i in range(3):
        for k in range(3):
            total = 0.0
            for j in range(3):
                factor = b[k][j] if transpose_b else b[j][k]
                total = f32(total + a[i][j] * factor)
            out[i][k] = total
    return out


def coordinates(trend1, plunge1, trend3, plunge3, phi):
    v1 = axis(trend1, plunge1)
    v2 = axis(trend3, plunge3)
    v3 = cross(v2, v1)
    e = math.sqrt(3.0 * phi * phi + (3.0 - 3.0 * phi))
    s = [f32((2.0 - phi) / e), f32(((-1.0 + phi) + phi) / e), f32((-1.0 - phi) / e)]
    r = [[v1[i], v3[i], v2[i]] for i in range(3)]
    d = [[s[i] if i == k else 0.0 for k in range(3)] for i in range(3)]
    t = product(r, d)
    stress = product(t, r, transpose_b=True)
    w = [
        f32(stress[0][0] / ROOT_TWO),
        f32(stress[1][1] / ROOT_TWO),
        f32(stress[2][2] / ROOT_TWO),
        stress[1][2],
        stress[2][0],
        stress[0][1],
    ]
    y = []
    for row in BASIS6_ROWS:
        total = 0.0
        for j in range(6):
            total = f32(total + row[j] * w[j])
        y.append(total)
    return y[1:]


# Degrees and ratio: ordinary states, steep and horizontal axes, axes that
# are not perpendicular, and ratios outside [0, 1].
INPUTS = [
    (30.0, 20.0, 210.0, 70.0, 0.5),
    (0.0, 0.0, 90.0, 90.0, 0.0),
    (123.456, 45.1234, 300.12, -12.5, 0.734),
    (350.0, 5.0, 80.0, 10.0, 1.0),
    (45.0, 60.0, 100.0, 10.0, 0.25),
    (270.0, 89.0, 12.0, 1.0, -0.5),
    (15.0, 35.0, 195.0, 55.0, 2.0),
]

# And arbitrary states, so that a small slip in any rounding step is bound
# to show in some bit.
_generator = random.Random(2024)
for _ in range(12):
    INPUTS.append((
        round(_generator.uniform(0.0, 360.0), 2),
        round(_generator.uniform(-90.0, 90.0), 2),
        round(_generator.uniform(0.0, 360.0), 2),
        round(_generator.uniform(-90.0, 90.0), 2),
        round(_generator.uniform(-0.2, 1.2), 3),
    ))


def main():
    print("      // Rows printed by tools/golden_coordinates.py.")
    for degrees in INPUTS:
        radians = [f32(f32(v) * DEGREE) for v in degrees[:4]]
        phi = f32(degrees[4])
        x = coordinates(*radians, phi)
        inputs = ", ".join("0x%08X" % bits(v) for v in radians + [phi])
        outputs = ", ".join("0x%08X" % bits(v) for v in x)
        label = " ".join("%g" % v for v in degrees)
        print("      // %s" % label)
        print("      {{%s},\n       {%s}}," % (inputs, outputs))


if __name__ == "__main__":
    main()
