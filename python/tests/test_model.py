"""SphereModel: checks, queries, pickling, and its answers against its parts."""

import os
import pickle
import subprocess
import sys

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import hullkit
from conftest import assert_same_bits, layouts
from hullkit.models import hand_model

HAND = hand_model()


def hand_points(n, seed=1):
    rng = np.random.default_rng(seed)
    lo, hi = HAND.centres.min(axis=0) - 3, HAND.centres.max(axis=0) + 3
    return rng.uniform(lo, hi, size=(n, 3))


def part_distances(model, points):
    """Each part's signed distance, from the single-shape functions: (parts, n)."""
    rows = []
    for a, b in model.capsules:
        rows.append(hullkit.capsule_distance(model.centres[a], model.centres[b], model.radii[a], model.radii[b],
                                             points))
    for slab in model.slabs:
        rows.append(hullkit.slab_distance(model.centres[slab], model.radii[slab], points))
    return np.array(rows)


def test_distance_is_the_minimum_over_the_parts_bit_for_bit():
    model = hullkit.SphereModel(*HAND)
    points = hand_points(4000)
    every = part_distances(model, points)
    snap = model.snap(points)
    assert_same_bits(snap.distance, every.min(axis=0))
    assert_same_bits(model.distance(points), snap.distance)
    # the lowest-numbered part among the nearest
    np.testing.assert_array_equal(snap.part, np.argmin(every, axis=0))


@st.composite
def small_models(draw):
    count = draw(st.integers(2, 6))
    coordinate = st.floats(-4, 4, allow_nan=False, width=32)
    centres = np.array(draw(st.lists(st.tuples(coordinate, coordinate, coordinate), min_size=count,
                                     max_size=count)), dtype=float)
    radii = np.array(draw(st.lists(st.floats(0.125, 1.5, width=32), min_size=count, max_size=count)))
    pairs = [(a, b) for a in range(count) for b in range(a + 1, count)
             if np.linalg.norm(centres[a] - centres[b]) > abs(radii[a] - radii[b]) + 1e-3]
    if not pairs:
        pairs = [(0, 1)]
        centres[1] = centres[0] + [radii[0] + radii[1] + 1, 0, 0]
    capsules = draw(st.lists(st.sampled_from(pairs), min_size=1, max_size=4))
    return centres, radii, np.array(capsules)


@settings(max_examples=60, deadline=None, derandomize=True)
@given(small_models(), st.integers(0, 2**32 - 1))
def test_random_models_answer_the_minimum_and_surface_points_on_the_hull(model_arrays, seed):
    centres, radii, capsules = model_arrays
    model = hullkit.SphereModel(centres, radii, capsules)
    points = np.random.default_rng(seed).uniform(-6, 6, size=(64, 3))
    points[0] = centres[capsules[0, 0]]                         # at a centre
    points[1] = centres[capsules[0]].mean(axis=0)               # on an axis
    snap = model.snap(points)
    assert_same_bits(snap.distance, part_distances(model, points).min(axis=0))
    # q at the local radius from s, s and the local radius from the weights
    spheres = np.where(snap.feature >= 0, snap.feature, 0)
    np.testing.assert_allclose(np.einsum("nk,nkj->nj", snap.weights, centres[spheres]), snap.s, atol=1e-9)
    rho = np.einsum("nk,nk->n", snap.weights, radii[spheres])
    np.testing.assert_allclose(np.linalg.norm(snap.q - snap.s, axis=1), rho, rtol=1e-9, atol=1e-12)
    np.testing.assert_allclose(np.linalg.norm(points - snap.q, axis=1), np.abs(snap.distance), rtol=1e-9,
                               atol=1e-9)
    # q on the model's surface (of its nearest part at least: other parts may cover it)
    own = np.array([part_distances(model, q[None, :])[k, 0] for q, k in zip(snap.q, snap.part)])
    np.testing.assert_allclose(own, 0, atol=1e-9)
    assert (model.distance(snap.q) <= 1e-9).all()


def test_power_of_two_scaling_scales_every_answer_exactly_and_translation_moves_them():
    points = hand_points(2000, seed=3)
    model = hullkit.SphereModel(*HAND)
    snap = model.snap(points)
    for factor in (2.0**-20, 0.5, 8.0, 2.0**40):
        scaled = hullkit.SphereModel(HAND.centres * factor, HAND.radii * factor, HAND.capsules, HAND.slabs)
        other = scaled.snap(points * factor)
        assert_same_bits(other.distance, snap.distance * factor)
        assert_same_bits(other.q, snap.q * factor)
        np.testing.assert_array_equal(other.part, snap.part)
    shift = np.array([10.25, -3.5, 7.0])
    moved = hullkit.SphereModel(HAND.centres + shift, HAND.radii, HAND.capsules, HAND.slabs).snap(points + shift)
    np.testing.assert_allclose(moved.distance, snap.distance, atol=1e-12)
    np.testing.assert_allclose(moved.q - shift, snap.q, atol=1e-12)


def test_model_pickles_and_is_immutable():
    model = hullkit.SphereModel(*HAND)
    copy = pickle.loads(pickle.dumps(model))
    points = hand_points(500)
    for a, b in zip(model.snap(points), copy.snap(points)):
        assert_same_bits(a.astype(float), b.astype(float))
    with pytest.raises(AttributeError):
        model.centres = np.zeros((1, 3))
    with pytest.raises(ValueError):
        model.centres[0, 0] = 5.0
    given_centres = HAND.centres.copy()
    kept = hullkit.SphereModel(given_centres, HAND.radii, HAND.capsules, HAND.slabs)
    given_centres[:] = 0    # the model keeps its own copy
    assert_same_bits(kept.distance(points), model.distance(points))
    assert model.part_count == len(HAND.capsules) + len(HAND.slabs)


@pytest.mark.parametrize("threads", [1, 2, 5, None])
def test_layouts_and_threads_give_the_same_bits(threads):
    model = hullkit.SphereModel(*HAND)
    points = hand_points(3000, seed=8)
    expected = model.snap(points, threads=1)
    for name, other in layouts(points).items():
        got = model.snap(other, threads=threads)
        for a, b in zip(got, expected):
            assert_same_bits(a.astype(float), b.astype(float))


def test_a_cloud_in_any_order_gives_each_point_the_same_bits():
    # a depth frame in scan order is answered as it comes, the same points
    # shuffled in an order of their own: every answer follows its point
    from hullkit.models import depth_frame
    model = hullkit.SphereModel(*HAND)
    scan = depth_frame(HAND, pixels=60)[:3000]
    shuffle = np.random.default_rng(3).permutation(len(scan))
    expected = model.snap(scan)
    expected_jacobian = model.jacobian(scan).toarray()
    for name, other in {"C-ordered": scan[shuffle], **layouts(scan[shuffle])}.items():
        got = model.snap(other, threads=3)
        for a, b in zip(got, expected):
            assert_same_bits(a.astype(float), b[shuffle].astype(float))
        assert_same_bits(model.distance(other), expected.distance[shuffle])
        assert_same_bits(model.jacobian(other).toarray(), expected_jacobian[shuffle])


def test_slab_only_model_and_no_points():
    model = hullkit.SphereModel([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1, 1], slabs=[[0, 1, 2]])
    assert model.snap(np.zeros((0, 3))).feature.shape == (0, 3)
    snap = model.snap([[1, 1, 5]])
    np.testing.assert_array_equal(snap.feature, [[0, 1, 2]])
    assert snap.distance[0] == 4.0


CENTRES = [[0, 0, 0], [4, 0, 0], [0, 4, 0]]
# arguments (centres, radii, capsules, slabs), error class, identifier
BAD_MODELS = [
    ((CENTRES, [1, 1], [[0, 1]], ()), hullkit.HullkitValueError, "SphereModel:wrongShape"),
    (([[0, 0]], [1], [[0, 0]], ()), hullkit.HullkitValueError, "SphereModel:wrongShape"),
    ((CENTRES, [1, 1, 1], [[0, 1, 2]], ()), hullkit.HullkitValueError, "SphereModel:wrongShape"),
    ((CENTRES, [1, 1, 1], [[0.0, 1.0]], ()), hullkit.HullkitTypeError, "SphereModel:wrongType"),
    ((CENTRES, [1, 1, 1], [[0, 3]], ()), hullkit.HullkitValueError, "SphereModel:badSphereNumber"),
    ((CENTRES, [1, 1, 1], [[-1, 1]], ()), hullkit.HullkitValueError, "SphereModel:badSphereNumber"),
    ((CENTRES, [1, -1, 1], [[0, 1]], ()), hullkit.HullkitValueError, "SphereModel:badRadius"),
    ((CENTRES, [1, np.inf, 1], [[0, 1]], ()), hullkit.HullkitValueError, "SphereModel:badRadius"),
    (([[0, 0, 0], [np.nan, 0, 0], [0, 4, 0]], [1, 1, 1], [[0, 1]], ()), hullkit.HullkitValueError,
     "SphereModel:notFinite"),
    ((CENTRES, [1, 1, 1], (), ()), hullkit.HullkitValueError, "SphereModel:noParts"),
    ((CENTRES, [1, 1, 1], [[0, 1], [1, 1]], ()), hullkit.HullkitValueError, "SphereModel:degenerateCapsule"),
    ((CENTRES, [1, 5, 1], [[0, 1]], ()), hullkit.HullkitValueError, "SphereModel:degenerateCapsule"),
    (([[0, 0, 0], [1, 0, 0], [2, 0, 0]], [0.1, 1, 0.1], (), [[0, 1, 2]]), hullkit.HullkitValueError,
     "SphereModel:degenerateSlab"),
    (("centres", [1, 1, 1], [[0, 1]], ()), hullkit.HullkitTypeError, "SphereModel:wrongType"),
]


@pytest.mark.parametrize("arguments, error, identifier", BAD_MODELS)
def test_bad_models_are_refused(arguments, error, identifier):
    with pytest.raises(error) as caught:
        hullkit.SphereModel(*arguments)
    assert caught.value.identifier == identifier


def test_bad_query_arguments():
    model = hullkit.SphereModel(*HAND)
    with pytest.raises(hullkit.HullkitValueError) as caught:
        model.snap([[1, 2]])
    assert caught.value.identifier == "SphereModel.snap:wrongShape"
    with pytest.raises(hullkit.HullkitTypeError) as caught:
        model.distance([[1, 2, 3]], threads="all")
    assert caught.value.identifier == "SphereModel.distance:wrongThreads"


def test_a_slab_with_a_sphere_inside_the_capsule_of_the_others_is_that_capsule():
    centres = [[0, 0, 0], [1, 0, 0], [2, 0, 0]]
    points = np.random.default_rng(6).uniform(-3, 5, size=(200, 3))
    model = hullkit.SphereModel(centres, [1, 1, 1], slabs=[[0, 1, 2]])
    assert_same_bits(model.distance(points), hullkit.capsule_distance(centres[0], centres[2], 1, 1, points))


def test_jacobian_matches_finite_differences():
    model = hullkit.SphereModel(*HAND)
    points = hand_points(300, seed=13)
    J = model.jacobian(points)
    assert J.shape == (300, 4 * len(HAND.radii)) and J.format == "csc"
    assert_same_bits(model.jacobian(points, threads=1).toarray(), J.toarray())
    parameters = np.concatenate([HAND.centres.ravel(), HAND.radii])
    h = 1e-6
    dense = J.toarray()
    checked = 0
    for column in range(0, parameters.size, 7):
        answers = []
        for step in (h, -h):
            moved = parameters.copy()
            moved[column] += step
            s = len(HAND.radii)
            answers.append(hullkit.SphereModel(moved[:3 * s].reshape(s, 3), moved[3 * s:], HAND.capsules,
                                               HAND.slabs).snap(points))
        same = (answers[0].part == answers[1].part) & (answers[0].feature == answers[1].feature).all(axis=1)
        difference = (answers[0].distance - answers[1].distance) / (2 * h)
        np.testing.assert_allclose(dense[same, column], difference[same], atol=2e-5)
        checked += same.sum()
    assert checked > 0.9 * 300 * len(range(0, parameters.size, 7))


def test_jacobian_rows_follow_the_features_and_weights():
    model = hullkit.SphereModel(*HAND)
    points = hand_points(200, seed=14)
    snap = model.snap(points)
    J = model.jacobian(points).toarray()
    s = len(HAND.radii)
    for j in range(len(points)):
        expected = np.zeros(s)
        for sphere, weight in zip(snap.feature[j], snap.weights[j]):
            if sphere >= 0:
                expected[sphere] -= weight
        np.testing.assert_allclose(J[j, 3 * s:], expected, atol=1e-15)


@pytest.mark.parametrize("capsules, slabs, words", [
    ([[1, 1]], (), "Capsule 0 (row 0 of capsules) names sphere 1 twice"),
    ((), [[2, 2, 2]], "names sphere 2 three times"),
    ([[0, 5]], (), "sphere numbers run from 0 to 2,"),
])
def test_refusals_name_the_part_and_why(capsules, slabs, words):
    with pytest.raises(hullkit.HullkitValueError, match=words.replace("(", r"\(").replace(")", r"\)")):
        hullkit.SphereModel(CENTRES, [1, 1, 1], capsules, slabs)


# Large models are prepared on the threads: the parts in chunks of 128, the
# hierarchy beside them, then its subtrees.
LARGE = hand_model(copies=40)  # 1240 parts


def test_a_large_model_answers_the_minimum_over_its_parts_whatever_the_threads():
    points = np.random.default_rng(21).uniform(LARGE.centres.min(axis=0) - 2, LARGE.centres.max(axis=0) + 2,
                                               size=(3000, 3))
    one = hullkit.SphereModel(*LARGE, threads=1)
    every = part_distances(one, points)
    want = one.snap(points)
    assert_same_bits(want.distance, every.min(axis=0))
    np.testing.assert_array_equal(want.part, np.argmin(every, axis=0))
    for threads in (2, 7, None):
        got = hullkit.SphereModel(*LARGE, threads=threads).snap(points)
        for name in want._fields:
            assert_same_bits(getattr(got, name), getattr(want, name))


def test_a_large_model_names_its_lowest_numbered_refused_part_whatever_the_threads():
    capsules, slabs = LARGE.capsules.copy(), LARGE.slabs.copy()
    slabs[[20, 400]] = slabs[[20, 400], :1]  # each names one sphere three times
    for threads in (1, 8):
        with pytest.raises(hullkit.HullkitValueError, match=r"Slab 20 \(row 20 of slabs\)"):
            hullkit.SphereModel(LARGE.centres, LARGE.radii, capsules, slabs, threads=threads)
    # Capsules come first (parts 0 ... m - 1): Capsule 150 is part 150,
    # in the second chunk, Capsule 600 in the fifth, the Slabs later
    capsules[[600, 150]] = capsules[[600, 150], :1]
    for threads in (1, 8):
        with pytest.raises(hullkit.HullkitValueError, match=r"Capsule 150 \(row 150 of capsules\)") as caught:
            hullkit.SphereModel(LARGE.centres, LARGE.radii, capsules, slabs, threads=threads)
        assert caught.value.identifier == "SphereModel:degenerateCapsule"


@pytest.mark.parametrize("threads, error", [(0, hullkit.HullkitValueError), ("2", hullkit.HullkitTypeError)])
def test_bad_thread_counts_of_a_model_are_refused(threads, error):
    with pytest.raises(error) as caught:
        hullkit.SphereModel(*HAND, threads=threads)
    assert caught.value.identifier == "SphereModel:wrongThreads"


MODEL_THREADS_STARTED = """
import os, time, numpy as np, hullkit
from hullkit.models import hand_model
model = hullkit.SphereModel(*hand_model())
p = np.random.default_rng(1).uniform(-10, 10, size=(4096, 3))
before = len(os.listdir("/proc/self/task"))
def workers():
    return len(os.listdir("/proc/self/task")) - before
# The pool's workers start each other in a tree, and on a loaded machine the
# last of them may start after the call has returned: after each call the
# count is read once it has reached the workers the call should leave (or
# after 20 s), and again a moment later, so that no start still under way
# is missed. A small call first, when no worker would hide its own.
for n, threads, leaves in ((1024, 15, 0), (2048, 8, 7), (1025, 3, 7), (4096, 12, 11), (1024, 15, 11)):
    model.snap(p[:n], threads=threads)
    end = time.monotonic() + 20
    while workers() < leaves and time.monotonic() < end:
        time.sleep(0.01)
    time.sleep(0.1)
    print(workers())
"""


def test_a_query_splits_its_points_as_the_octave_module_does():
    # a call of 1025 to some 15000 points is cut into chunks of 256 or more,
    # four a thread where they are enough, so that it takes every thread
    # asked for (2048 points on 8); one of at most 1024 points runs on the
    # calling thread, starting no worker. The pool keeps the most workers
    # any call started.
    done = subprocess.run([sys.executable, "-c", MODEL_THREADS_STARTED], timeout=180, capture_output=True,
                          text=True, env={k: v for k, v in os.environ.items() if k != "HULLKIT_NUM_THREADS"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["0", "7", "7", "11", "11"]
