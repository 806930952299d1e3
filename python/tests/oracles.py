"""Independent references for the geometric tests: the hull of balls as the
union of the balls whose centres and radii are convex combinations of the
given ones, and the closest point of a triangle by its regions."""

import numpy as np
from scipy.optimize import minimize


def hull_of_balls_distance(centres, radii, p):
    """Distance of p to the hull of the balls, for p outside it (0 or less
    inside): the minimum of |p - sum w c| - sum w r over the weights w of
    the simplex, a convex function, from the best point of a grid."""
    centres = np.asarray(centres, dtype=float)
    radii = np.asarray(radii, dtype=float)
    k = len(radii)

    def f(free):
        w = np.append(free, 1 - np.sum(free))
        return np.linalg.norm(p - w @ centres) - w @ radii

    grid = np.linspace(0, 1, 41)
    if k == 2:
        starts = [[u] for u in grid]
    else:
        starts = [[u, v] for u in grid for v in grid if u + v <= 1]
    best = min(starts, key=f)
    constraints = [{"type": "ineq", "fun": lambda free: 1 - np.sum(free)}]
    result = minimize(f, best, bounds=[(0, 1)] * (k - 1), constraints=constraints, method="SLSQP",
                      options={"ftol": 1e-15, "maxiter": 500})
    return min(result.fun, f(np.asarray(best, dtype=float)))


def closest_on_segment(p, a, b):
    t = np.clip((p - a) @ (b - a) / ((b - a) @ (b - a)), 0, 1)
    return a + t * (b - a)


def closest_on_triangle(p, a, b, c):
    """The closest point of the filled triangle and the corners of its feature."""
    p, a, b, c = (np.asarray(v, dtype=float) for v in (p, a, b, c))
    n = np.cross(b - a, c - a)
    foot = p - ((p - a) @ n) / (n @ n) * n
    inside = all(np.cross(y - x, foot - x) @ n >= 0 for x, y in ((a, b), (b, c), (c, a)))
    if inside:
        return foot, (0, 1, 2)
    corners = (a, b, c)
    candidates = []
    for i, j in ((0, 1), (0, 2), (1, 2)):
        q = closest_on_segment(p, corners[i], corners[j])
        candidates.append((np.linalg.norm(p - q), q, i, j))
    _, q, i, j = min(candidates, key=lambda item: item[0])
    if np.allclose(q, corners[i], atol=1e-12):
        return q, (i,)
    if np.allclose(q, corners[j], atol=1e-12):
        return q, (j,)
    return q, (i, j)
