"""capsule_distance and capsule_snap."""

import math

import numpy as np
import pytest

import hullkit
from conftest import assert_same_bits, layouts

# name, c1, c2, r1, r2, points, expected distances, why
DISTANCE_CASES = [
    ("side and caps", [0, 0, 0], [4, 0, 0], 1, 1, [[2, 3, 0], [6, 0, 0], [-3, 0, 0]], [2, 1, 2],
     "each region of a cylinder-like Capsule"),
    ("own skeleton point", [0, 0, 0], [4, 0, 0], 2, 1, [[2, 0, 0], [0, 0, 0], [4, 0, 0]], [-1.5, -2, -1],
     "a point on the axis lies at the local radius's depth"),
    ("boundary is +0", [0, 0, 0], [4, 0, 0], 2, 1, [[-2, 0, 0]], [0.0],
     "a tie of |p - s| and |q - s| gives +0, never -0"),
    ("one dimension", [0], [4], 2, 1, [[2], [6], [-3], [4.5]], [-3, 1, 1, -0.5],
     "the interval [min(c - r), max(c + r)]"),
    ("two dimensions, larger second", [0, 0], [1, 0], 0.5, 1, [[0.9, 3]], [2.0017],
     "the spheres are exchanged so the larger comes first"),
    ("no dimensions", [], [], 2, 1, np.zeros((3, 0)), [0.0, 0.0, 0.0],
     "d = 0 gives +0 for every point"),
    ("no points", [0, 0, 0], [4, 0, 0], 2, 1, np.zeros((0, 3)), [],
     "an empty batch gives an empty result"),
    ("extreme magnitude", [0, 0, 0], [4e200, 0, 0], 2e200, 1e200, [[2e200, 5e200, 0]], [3.3412e200],
     "inputs near overflow are scaled for the call"),
]


@pytest.mark.parametrize("name, c1, c2, r1, r2, points, expected, why", DISTANCE_CASES,
                         ids=[case[0] for case in DISTANCE_CASES])
def test_distance_cases(name, c1, c2, r1, r2, points, expected, why):
    d = hullkit.capsule_distance(c1, c2, r1, r2, points)
    assert d.dtype == np.float64 and d.shape == (len(expected),)
    np.testing.assert_allclose(d, expected, rtol=5e-5)
    assert_same_bits(np.signbit(d), np.signbit(np.asarray(expected, dtype=float)))


def test_degenerate_capsule_gives_nan():
    assert np.isnan(hullkit.capsule_distance([1, 1], [1, 1], 2, 1, [[3, 0]])).all()


def hull_distance(c1, c2, r1, r2, p):
    """Distance of p outside the hull of two balls: the minimum over t of
    |p - c(t)| - r(t) for the interpolated balls, whose union the hull is
    (convex in t: golden-section search)."""
    c1, c2, p = (np.asarray(v, dtype=np.longdouble) for v in (c1, c2, p))
    f = lambda t: np.sqrt(np.sum((p - (c1 + t * (c2 - c1))) ** 2)) - (r1 + t * (r2 - r1))
    lo, hi = np.longdouble(0), np.longdouble(1)
    g = (math.sqrt(5) - 1) / 2
    for _ in range(200):
        a, b = hi - g * (hi - lo), lo + g * (hi - lo)
        lo, hi = (lo, b) if f(a) < f(b) else (a, hi)
    return float(min(f(lo), f(np.longdouble(0)), f(np.longdouble(1))))


@pytest.mark.parametrize("d", [2, 3, 5])
def test_distance_outside_matches_the_union_of_balls(d):
    rng = np.random.default_rng(d)
    for _ in range(20):
        c1, c2 = rng.normal(size=d), rng.normal(size=d) * 2
        r1, r2 = rng.uniform(0.1, 1.0, size=2)
        if np.linalg.norm(c1 - c2) <= abs(r1 - r2):
            continue
        points = rng.normal(size=(50, d)) * 3
        got = hullkit.capsule_distance(c1, c2, r1, r2, points)
        for p, value in zip(points, got):
            reference = hull_distance(c1, c2, r1, r2, p)
            if reference > 0:
                assert value == pytest.approx(reference, rel=1e-9, abs=1e-12)
            else:
                assert value <= 1e-12


def random_points(n, seed=7):
    return np.random.default_rng(seed).uniform(-3, 3, size=(n, 3))


@pytest.mark.parametrize("layout", list(layouts(random_points(5)).keys()))
def test_every_layout_and_dtype_gives_the_same_bits(layout):
    points = random_points(9000)  # more than one chunk
    expected = hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, points)
    other = layouts(points)[layout]
    assert_same_bits(hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, other), expected)
    snap = hullkit.capsule_snap(points, [0, 0, 0], [2, 1, 0], 1.5, 0.5)
    other_snap = hullkit.capsule_snap(other, [0, 0, 0], [2, 1, 0], 1.5, 0.5)
    for a, b in zip(snap, other_snap):
        np.testing.assert_array_equal(a, b)


def test_integer_bool_and_float32_inputs_are_converted():
    points = np.array([[1, 2, 0], [5, 0, 1]])
    expected = hullkit.capsule_distance([0.0, 0, 0], [3.0, 0, 0], 1.0, 1.0, points.astype(float))
    for kind in (np.int8, np.uint16, np.int64, np.float32):
        got = hullkit.capsule_distance(np.zeros(3, kind), np.array([3, 0, 0], kind), kind(1), True,
                                       points.astype(kind))
        assert_same_bits(got, expected)


def test_snap_points_lie_at_the_local_radius_and_agree_with_the_distance():
    points = random_points(5000, seed=3)
    c1, c2, r1, r2 = [0.2, -0.1, 0.3], [2.0, 1.0, -0.5], 1.25, 0.5
    snap = hullkit.capsule_snap(points, c1, c2, r1, r2)
    assert snap.q.shape == (5000, 3) and snap.s.shape == (5000, 3)
    assert snap.feature.dtype == np.int8 and set(np.unique(snap.feature)) <= {0, 1, 2}
    # the local radius: r1 at c1 (feature 0), r2 at c2 (feature 1), in between on the side
    axis = np.asarray(c2) - np.asarray(c1)
    t = (snap.s - c1) @ axis / (axis @ axis)
    rho = r1 + t * (r2 - r1)
    np.testing.assert_allclose(np.linalg.norm(snap.q - snap.s, axis=1), rho, rtol=1e-12)
    assert_same_bits(snap.s[snap.feature == 0], np.broadcast_to(c1, (np.sum(snap.feature == 0), 3)))
    assert_same_bits(snap.s[snap.feature == 1], np.broadcast_to(c2, (np.sum(snap.feature == 1), 3)))
    d = hullkit.capsule_distance(c1, c2, r1, r2, points)
    np.testing.assert_allclose(np.linalg.norm(points - snap.q, axis=1), np.abs(d), rtol=1e-9, atol=1e-12)
    np.testing.assert_array_equal(snap.inside, d <= -1e-6)
    # q on the surface
    np.testing.assert_allclose(hullkit.capsule_distance(c1, c2, r1, r2, snap.q), 0, atol=1e-12)


def test_snap_of_a_point_on_the_axis_has_no_direction():
    snap = hullkit.capsule_snap([[1, 0, 0], [0, 0, 0]], [0, 0, 0], [4, 0, 0], 2, 1)
    assert np.isnan(snap.q).all()
    np.testing.assert_array_equal(snap.inside, [True, True])
    np.testing.assert_array_equal(snap.feature, [2, 0])


@pytest.mark.parametrize("threads", [1, 2, 7, None])
def test_every_thread_count_gives_the_same_bits(threads):
    points = random_points(50000, seed=11)
    one = hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, points, threads=1)
    assert_same_bits(hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, points, threads=threads), one)
    snap_one = hullkit.capsule_snap(points, [0, 0, 0], [2, 1, 0], 1.5, 0.5, threads=1)
    snap = hullkit.capsule_snap(points, [0, 0, 0], [2, 1, 0], 1.5, 0.5, threads=threads)
    for a, b in zip(snap, snap_one):
        assert_same_bits(a.astype(float), b.astype(float))


# function, arguments, error class, identifier, words the message must hold
BAD_CALLS = [
    ("capsule_distance", ([0, 0, 0], [4, 0, 0], 2, 1, [[1, 2]]), hullkit.HullkitValueError,
     "capsule_distance:wrongShape", "points"),
    ("capsule_distance", ([0, 0, 0], [4, 0], 2, 1, [[1, 2, 3]]), hullkit.HullkitValueError,
     "capsule_distance:wrongShape", "c2"),
    ("capsule_distance", ([[0, 0, 0]], [4, 0, 0], 2, 1, [[1, 2, 3]]), hullkit.HullkitValueError,
     "capsule_distance:wrongShape", "c1"),
    ("capsule_distance", ([0, 0, 0], [4, 0, 0], [2, 3], 1, [[1, 2, 3]]), hullkit.HullkitValueError,
     "capsule_distance:wrongShape", "r1"),
    ("capsule_distance", ([0, 0, 0], [4, 0, 0], 2, 1, [1, 2, 3]), hullkit.HullkitValueError,
     "capsule_distance:wrongShape", "(3,)"),
    ("capsule_distance", ("abc", [4, 0, 0], 2, 1, [[1, 2, 3]]), hullkit.HullkitTypeError,
     "capsule_distance:wrongType", "c1"),
    ("capsule_distance", ([0, 0, 0], [4, 0, 0], 2, None, [[1, 2, 3]]), hullkit.HullkitTypeError,
     "capsule_distance:wrongType", "r2"),
    ("capsule_distance", ([0, 0, 0], [4, 0, 0], 2, 1, np.ones((1, 3), complex)), hullkit.HullkitTypeError,
     "capsule_distance:wrongType", "complex128"),
    ("capsule_distance", ([0, 0, 0], [4, 0, 0], 2, 1, [[1, 2], [3]]), hullkit.HullkitTypeError,
     "capsule_distance:wrongType", "points"),
    ("capsule_snap", ([[1, 2, 3]], [0, 0], [4, 0, 0], 2, 1), hullkit.HullkitValueError,
     "capsule_snap:wrongShape", "c1"),
    ("capsule_snap", (np.ones((2, 2, 3)), [0, 0, 0], [4, 0, 0], 2, 1), hullkit.HullkitValueError,
     "capsule_snap:wrongShape", "(2, 2, 3)"),
    ("capsule_snap", ([[1, 2, 3]], [0, 0, 0], [4, 0, 0], object(), 1), hullkit.HullkitTypeError,
     "capsule_snap:wrongType", "r1"),
]


@pytest.mark.parametrize("function, arguments, error, identifier, words", BAD_CALLS)
def test_bad_arguments_are_refused_with_their_identifier(function, arguments, error, identifier, words):
    with pytest.raises(error) as caught:
        getattr(hullkit, function)(*arguments)
    assert caught.value.identifier == identifier
    assert words in str(caught.value)
    assert isinstance(caught.value, hullkit.HullkitError)


@pytest.mark.parametrize("threads, error", [(0, ValueError), (-1, ValueError), (1025, ValueError),
                                            (2**70, ValueError), (True, TypeError), (1.5, TypeError),
                                            ("2", TypeError)])
def test_bad_thread_counts_are_refused(threads, error):
    with pytest.raises(error) as caught:
        hullkit.capsule_distance([0, 0, 0], [4, 0, 0], 2, 1, [[1, 2, 3]], threads=threads)
    assert caught.value.identifier == "capsule_distance:wrongThreads"


def test_numpy_integer_thread_counts_are_taken():
    got = hullkit.capsule_distance([0, 0, 0], [4, 0, 0], 2, 1, [[1, 2, 3]], threads=np.int64(3))
    assert got.shape == (1,)
