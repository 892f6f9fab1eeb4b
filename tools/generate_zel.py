#!/usr/bin/env python3
"""Writes a ZEL file of grid points for examples, tests and benchmarks.

random: the sigma-1 axis uniformly distributed over all directions, the
        sigma-3 axis uniformly distributed among the directions
        perpendicular to it, the stress ratio uniform in [0, 1];
regular: sigma-1 axes on a trend/plunge grid, sigma-3 axes at regular
        turns about them, ratios in steps of 0.25; symmetric, with many pairs
        at exactly equal distance.
planted: three known stress states (PLANTED below), each with N states
        scattered about it, its axes turned together by a small random
        rotation (about a uniformly random axis, by an angle of normal
        spread 4 degrees) and its ratio changed by a normal amount of spread
        0.05 (kept in [0, 1]), then N uniformly random states as background
        (as random makes them); the grid points of the four groups are
        shuffled together.

Usage: generate_zel.py random N SEED > grid.zel
       generate_zel.py regular STEP_DEGREES > grid.zel
       generate_zel.py planted N SEED > grid.zel
       generate_zel.py --help
"""

import math
import random
import sys


def trend_plunge(v):
    """Trend and plunge in degrees of the axis along v (east, north, up)."""
    east, north, up = v
    if up > 0:  # an axis is a line: take its downward end
        east, north, up = -east, -north, -up
    trend = math.degrees(math.atan2(east, north)) % 360.0
    plunge = math.degrees(math.asin(max(-1.0, min(1.0, -up)))) + 0.0  # never -0
    return trend, plunge


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def random_direction(rng):
    return unit([rng.gauss(0, 1) for _ in range(3)])


def perpendicular_direction(rng, v):
    while True:
        u = [rng.gauss(0, 1) for _ in range(3)]
        dot = sum(a * b for a, b in zip(u, v))
        w = [a - dot * b for a, b in zip(u, v)]
        if sum(c * c for c in w) > 1e-12:
            return unit(w)


def direction(trend_deg, plunge_deg):
    t, p = math.radians(trend_deg), math.radians(plunge_deg)
    return [math.sin(t) * math.cos(p), math.cos(t) * math.cos(p), -math.sin(p)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def random_points(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        v1 = random_direction(rng)
        v3 = perpendicular_direction(rng, v1)
        yield trend_plunge(v1) + trend_plunge(v3) + (rng.random(),)


def regular_points(step):
    for plunge in range(0, 91, step):
        trends = [0] if plunge == 90 else range(0, 360, step)
        for trend in trends:
            v1 = direction(trend, plunge)
            # Two perpendiculars of v1 span the plane in which sigma-3 turns.
            helper = [0.0, 0.0, 1.0] if plunge < 45 else [0.0, 1.0, 0.0]
            a = unit(cross(v1, helper))
            b = cross(v1, a)
            for turn in range(0, 180, step):
                r = math.radians(turn)
                v3 = [math.cos(r) * x + math.sin(r) * y for x, y in zip(a, b)]
                for quarter in range(5):
                    yield trend_plunge(v1) + trend_plunge(v3) + (quarter / 4,)


# The planted states: (sigma-1 trend, plunge), (sigma-3 trend, plunge), phi.
# Each pair of axes lies in one vertical plane with plunges adding up to 90
# degrees, or both axes are horizontal 90 degrees apart: perpendicular
# exactly. A normal-faulting, a thrust and a strike-slip regime.
PLANTED = [
    ((120.0, 75.0), (300.0, 15.0), 0.3),
    ((40.0, 5.0), (220.0, 85.0), 0.5),
    ((160.0, 10.0), (70.0, 0.0), 0.7),
]
PLANTED_ROTATION_DEGREES = 4.0
PLANTED_PHI_SPREAD = 0.05


def rotated(v, axis, angle):
    """v turned by angle (radians) about the unit vector axis (Rodrigues)."""
    c, s = math.cos(angle), math.sin(angle)
    k_cross_v = cross(axis, v)
    k_dot_v = sum(a * b for a, b in zip(axis, v))
    return [vc * c + kc * s + ka * k_dot_v * (1 - c) for vc, kc, ka in zip(v, k_cross_v, axis)]


def planted_points(n, seed):
    rng = random.Random(seed)
    points = []
    for (t1, p1), (t3, p3), phi in PLANTED:
        v1, v3 = direction(t1, p1), direction(t3, p3)
        for _ in range(n):
            axis = random_direction(rng)
            angle = math.radians(rng.gauss(0, PLANTED_ROTATION_DEGREES))
            ratio = min(1.0, max(0.0, rng.gauss(phi, PLANTED_PHI_SPREAD)))
            points.append(
                trend_plunge(rotated(v1, axis, angle)) + trend_plunge(rotated(v3, axis, angle)) + (ratio,)
            )
    points.extend(random_points(n, rng.randrange(1 << 30)))
    rng.shuffle(points)
    return points


def main(argv):
    if len(argv) == 2 and argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0
    # A random grid's count is known before its points, which are then
    # written as they come: tens of millions of them would not fit in
    # memory as Python objects.
    if len(argv) == 4 and argv[1] == "random":
        count = int(argv[2])
        points = random_points(count, int(argv[3]))
    elif len(argv) == 4 and argv[1] == "planted":
        points = planted_points(int(argv[2]), int(argv[3]))
        count = len(points)
    elif len(argv) == 3 and argv[1] == "regular":
        points = list(regular_points(int(argv[2])))
        count = len(points)
    else:
        sys.stderr.write(__doc__)
        return 2
    out = sys.stdout
    out.write("%d\n" % count)
    for p in points:
        out.write("%9.4f %8.4f %9.4f %8.4f %6.4f\n" % p)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
