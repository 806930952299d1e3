"""The table of cases the Octave modules are tested on too
(tests/fixtures/shared_cases.json, read by tests/modules/shared_cases_test.m):
both faces give these bits."""

import json
import pathlib
import struct

import numpy as np
import pytest

import hullkit

TABLE = json.loads((pathlib.Path(__file__).resolve().parents[2] / "tests" / "fixtures" / "shared_cases.json")
                   .read_text())


def from_bits(values):
    return np.array([struct.unpack(">d", bytes.fromhex(v))[0] for v in values])


def check(actual, expected_bits):
    actual = np.ascontiguousarray(actual, dtype=float).ravel()
    np.testing.assert_array_equal(actual.view(np.uint64), from_bits(expected_bits).view(np.uint64))


def cases(group):
    return pytest.mark.parametrize("case", TABLE[group], ids=[case["name"] for case in TABLE[group]])


@cases("capsule_distance")
def test_capsule_distance(case):
    f = lambda v: np.ldexp(np.asarray(v, dtype=float), case["scale"])
    check(hullkit.capsule_distance(f(case["c1"]), f(case["c2"]), f(case["r1"]), f(case["r2"]), f(case["points"])),
          case["distances"])


@cases("capsule_snap")
def test_capsule_snap(case):
    snap = hullkit.capsule_snap(case["points"], case["c1"], case["c2"], case["r1"], case["r2"])
    check(snap.q, case["q"])
    check(snap.s, case["s"])
    np.testing.assert_array_equal(snap.feature, case["feature"])
    np.testing.assert_array_equal(snap.inside, case["inside"])


@cases("slab")
def test_slab(case):
    faces = hullkit.slab_faces(case["centres"], case["radii"])
    check(faces.f, case["f"])
    check(faces.g, case["g"])
    check(hullkit.slab_distance(case["centres"], case["radii"], case["points"]), case["distances"])


@cases("triangle")
def test_triangle(case):
    hit = hullkit.triangle_closest(case["points"], case["a"], case["b"], case["c"])
    check(hit.q, case["q"])
    assert [[k for k in row if k >= 0] for row in hit.feature.tolist()] == case["feature"]


@cases("model")
def test_model(case):
    model = hullkit.SphereModel(case["centres"], case["radii"], case["capsules"], case["slabs"])
    snap = model.snap(case["points"])
    check(snap.distance, case["distance"])
    np.testing.assert_array_equal(snap.part, case["part"])
    check(snap.q, case["q"])
    check(snap.s, case["s"])
    np.testing.assert_array_equal(snap.feature, case["feature"])
    check(snap.weights, case["weights"])


@cases("distance_transform")
def test_distance_transform(case):
    # the Octave matrix's memory is this C-ordered array
    d, i = hullkit.distance_transform(np.asarray(case["image"]).T, indices=True)
    check(d, case["distances"])
    np.testing.assert_array_equal(i.ravel(), case["nearest"])
