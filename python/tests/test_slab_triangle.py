"""slab_faces, slab_distance and triangle_closest."""

import numpy as np
import pytest

import hullkit
from conftest import assert_same_bits, layouts
from oracles import closest_on_triangle, hull_of_balls_distance

CENTRES = np.array([[0.0, 0.0, 0.0], [4.0, 0.5, 0.0], [1.0, 3.5, 0.5]])
RADII = np.array([1.0, 0.6, 0.8])


def test_faces_touch_every_sphere_on_one_plane():
    faces = hullkit.slab_faces(CENTRES, RADII)
    for triangle in faces:
        normal = (triangle - CENTRES) / RADII[:, None]   # the unit normal, from each sphere
        np.testing.assert_allclose(np.linalg.norm(normal, axis=1), 1, rtol=1e-13)
        np.testing.assert_allclose(normal, np.broadcast_to(normal[0], (3, 3)), atol=1e-13)
        support = triangle @ normal[0]   # every touching point on the plane n.x = const
        np.testing.assert_allclose(support, support[0], rtol=1e-13)
    first_side = np.cross(CENTRES[1] - CENTRES[0], CENTRES[2] - CENTRES[0])
    assert (faces.f[0] - CENTRES[0]) @ first_side > 0 > (faces.g[0] - CENTRES[0]) @ first_side


@pytest.mark.parametrize("centres, radii, identifier", [
    ([[0, 0, 0], [1, 0, 0], [2, 0, 0]], [1, 1, 1], "slab_faces:noTangentPlane"),     # collinear
    ([[0, 0, 0], [1, 0, 0], [0, 1, 0]], [5, 0.1, 0.1], "slab_faces:noTangentPlane"),  # one inside the others' hull
    ([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, -1, 1], "slab_faces:negativeRadius"),
    ([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1, np.nan], "slab_faces:negativeRadius"),
    ([[0, 0, 0], [4, 0, 0]], [1, 1, 1], "slab_faces:wrongShape"),
    ([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1], "slab_faces:wrongShape"),
])
def test_faces_refused(centres, radii, identifier):
    with pytest.raises(hullkit.HullkitValueError) as caught:
        hullkit.slab_faces(centres, radii)
    assert caught.value.identifier == identifier


def test_distance_matches_the_hull_of_three_balls():
    rng = np.random.default_rng(5)
    points = rng.uniform(-3, 6, size=(300, 3))
    d = hullkit.slab_distance(CENTRES, RADII, points)
    for p, value in zip(points, d):
        reference = hull_of_balls_distance(CENTRES, RADII, p)
        if reference > 1e-6:
            assert value == pytest.approx(reference, rel=1e-6, abs=1e-9)
        else:
            assert value <= 1e-6


def test_given_faces_are_used_as_given():
    points = np.random.default_rng(2).uniform(-3, 6, size=(9000, 3))
    faces = hullkit.slab_faces(CENTRES, RADII)
    computed = hullkit.slab_distance(CENTRES, RADII, points)
    assert_same_bits(hullkit.slab_distance(CENTRES, RADII, points, np.stack(faces)), computed)
    assert_same_bits(hullkit.slab_distance(CENTRES, RADII, points, faces), computed)
    # given faces are not recomputed: lifted ones change the answers
    lifted = np.stack(faces) + [0, 0, 1]
    assert not np.array_equal(hullkit.slab_distance(CENTRES, RADII, points, lifted), computed)
    with pytest.raises(hullkit.HullkitValueError, match="faces") as caught:
        hullkit.slab_distance(CENTRES, RADII, points, np.zeros((3, 3)))
    assert caught.value.identifier == "slab_distance:wrongShape"


@pytest.mark.parametrize("threads", [1, 3, None])
def test_layouts_and_threads_give_the_same_bits(threads):
    points = np.random.default_rng(4).uniform(-3, 6, size=(10000, 3))
    expected = hullkit.slab_distance(CENTRES, RADII, points, threads=1)
    for name, other in layouts(points).items():
        assert_same_bits(hullkit.slab_distance(CENTRES, RADII, other, threads=threads), expected)
    hit = hullkit.triangle_closest(points, *CENTRES, threads=1)
    for name, other in layouts(points).items():
        other_hit = hullkit.triangle_closest(other, *CENTRES, threads=threads)
        assert_same_bits(other_hit.q, hit.q)
        np.testing.assert_array_equal(other_hit.feature, hit.feature)


def test_triangle_closest_matches_the_regions():
    rng = np.random.default_rng(9)
    points = np.concatenate([rng.uniform(-3, 6, size=(400, 3)),
                             CENTRES + [0, 0, 2],                # above each corner: the face
                             2 * CENTRES - CENTRES.mean(axis=0)])  # beyond each corner: the corner
    hit = hullkit.triangle_closest(points, *CENTRES)
    for p, q, feature in zip(points, hit.q, hit.feature):
        expected_q, expected_feature = closest_on_triangle(p, *CENTRES)
        np.testing.assert_allclose(q, expected_q, atol=1e-12)
        assert tuple(k for k in feature if k >= 0) == expected_feature


def test_triangle_closest_degenerate_and_nan():
    # a zero-length edge: its corner answers; a NaN point: NaN, no feature
    hit = hullkit.triangle_closest([[5, 0, 0], [np.nan, 0, 0]], [0, 0, 0], [0, 0, 0], [1, 0, 0])
    np.testing.assert_array_equal(hit.q[0], [1, 0, 0])
    assert np.isnan(hit.q[1]).all()
    assert hit.feature.dtype == np.int8 and hit.feature.shape == (2, 3)


@pytest.mark.parametrize("function, arguments, error, identifier", [
    (hullkit.slab_distance, (CENTRES, RADII, [[1, 2]]), hullkit.HullkitValueError, "slab_distance:wrongShape"),
    (hullkit.slab_distance, (CENTRES, RADII, "x"), hullkit.HullkitTypeError, "slab_distance:wrongType"),
    (hullkit.slab_distance, (CENTRES[:2], RADII, [[1, 2, 3]]), hullkit.HullkitValueError,
     "slab_distance:wrongShape"),
    (hullkit.slab_distance, ([[0, 0, 0], [1, 0, 0], [2, 0, 0]], RADII, [[1, 2, 3]]), hullkit.HullkitValueError,
     "slab_distance:noTangentPlane"),
    (hullkit.triangle_closest, ([[1, 2, 3]], [0, 0], [1, 0, 0], [0, 1, 0]), hullkit.HullkitValueError,
     "triangle_closest:wrongShape"),
    (hullkit.triangle_closest, ([[1, 2, 3]], [0, 0, 0], [1, 0, 0], {}), hullkit.HullkitTypeError,
     "triangle_closest:wrongType"),
])
def test_bad_arguments(function, arguments, error, identifier):
    with pytest.raises(error) as caught:
        function(*arguments)
    assert caught.value.identifier == identifier
