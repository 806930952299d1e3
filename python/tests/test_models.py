"""hullkit.models: the example hand and its depth frames."""

import doctest
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import hullkit
from hullkit import models

from conftest import assert_same_bits

SOURCE_TREE = os.environ.get("HULLKIT_SOURCE_TREE")


def octave_hand(copies):
    """The hand of the Octave tests, through Octave: C, R, E, T as one column of doubles."""
    fixtures = pathlib.Path(SOURCE_TREE) / "tests" / "fixtures"
    octave_folder = pathlib.Path(SOURCE_TREE) / "octave"
    script = (f"addpath('{fixtures}'); addpath('{octave_folder}'); [C, R, E, T] = hand_model({copies}); "
              "h = cellstr(num2hex([C(:); R(:); E(:); T(:)])); printf('%s\\n', h{:});")
    out = subprocess.run(["octave-cli", "--no-history", "--no-gui", "--norc", "--quiet",
                          "--eval", script], capture_output=True, text=True, timeout=120)
    assert out.returncode == 0 or out.stdout, out.stderr
    words = [line.strip() for line in out.stdout.splitlines() if len(line.strip()) == 16]
    return np.array([int(word, 16) for word in words], dtype=np.uint64).view(np.float64)


@pytest.mark.skipif(not SOURCE_TREE or not shutil.which("octave-cli"),
                    reason="needs the source tree and Octave")
@pytest.mark.parametrize("copies", [1, 5])
def test_hand_is_the_octave_hand_bit_for_bit(copies):
    hand = models.hand_model(copies)
    # Octave's columns are the rows here, its sphere numbers one more
    ours = np.concatenate([hand.centres.ravel(), hand.radii, hand.capsules.ravel() + 1.0,
                           hand.slabs.ravel() + 1.0])
    assert_same_bits(ours, octave_hand(copies))


def test_hand_shapes_and_copies():
    one = models.hand_model()
    assert [a.shape for a in one] == [(30, 3), (30,), (17, 2), (14, 3)]
    assert one.capsules.dtype.kind == one.slabs.dtype.kind == "i"
    many = models.hand_model(7)
    assert len(many.centres) == 7 * 30 and len(many.capsules) == 7 * 17
    # each copy numbers its own spheres and keeps the hand's radii
    assert_same_bits(many.radii[30:60], one.radii)
    assert (many.capsules[17:34] - 30 == one.capsules).all()
    hullkit.SphereModel(*many)  # a valid model: no degenerate part in any copy


@pytest.mark.parametrize("copies", [0, -1, 1.5, True, "2", None])
def test_hand_refuses_what_is_no_count(copies):
    with pytest.raises(hullkit.HullkitValueError) as error:
        models.hand_model(copies)
    assert error.value.identifier == "hand_model:badValue"


@pytest.mark.parametrize("copies", [4294967294 // 31 + 1, 10**9, np.int64(2**62)])
def test_hand_refuses_more_copies_than_a_model_numbers_at_once(copies):
    # one copy more than SphereModel numbers in 32 bits is refused before
    # any work (the model would be built first, for minutes, or fail for its
    # memory)
    with pytest.raises(hullkit.HullkitValueError, match="at most 138547332 copies") as error:
        models.hand_model(copies)
    assert error.value.identifier == "hand_model:badValue"


def test_depth_frame_sees_the_outer_surface_from_above():
    hand = models.hand_model()
    model = hullkit.SphereModel(*hand)
    pixels = 40
    frame = models.depth_frame(hand, pixels=pixels, noise=0.0)
    assert frame.shape[1] == 3 and 400 < len(frame) <= pixels ** 2
    snap = model.snap(frame)
    assert np.abs(snap.distance).max() <= 1e-9        # on the model's own surface
    assert (snap.q[:, 2] > snap.s[:, 2]).all()          # whose normal faces the camera
    lo = (hand.centres - hand.radii[:, None]).min(axis=0)
    hi = (hand.centres + hand.radii[:, None]).max(axis=0)
    cell = np.floor(pixels * (frame[:, :2] - lo[:2]) / (hi[:2] - lo[:2])).clip(0, pixels - 1)
    assert len(np.unique(cell, axis=0)) == len(frame)   # one point per pixel


def test_depth_frame_noise_and_seed():
    hand = models.hand_model()
    clean = models.depth_frame(hand, pixels=24, noise=0.0)
    noisy = models.depth_frame(hand, pixels=24)
    assert_same_bits(noisy, models.depth_frame(hand, pixels=24))
    assert not np.array_equal(noisy, models.depth_frame(hand, pixels=24, seed=2))
    # the noise moves the points along the view only, by about 0.05
    assert_same_bits(noisy[:, :2], clean[:, :2])
    moved = noisy[:, 2] - clean[:, 2]
    assert 0.03 < moved.std() < 0.07


@pytest.mark.parametrize("arguments", [{"pixels": 0}, {"pixels": -3}, {"pixels": 2.5}, {"pixels": True},
                                       {"noise": -0.1}, {"noise": np.nan}, {"noise": np.inf}, {"noise": "0"}])
def test_depth_frame_refuses_what_is_no_frame(arguments):
    with pytest.raises(hullkit.HullkitValueError) as error:
        models.depth_frame(models.hand_model(), **arguments)
    assert error.value.identifier == "depth_frame:badValue"


def test_depth_frame_of_the_four_arrays_is_that_of_the_hand():
    hand = models.hand_model()
    assert_same_bits(models.depth_frame(tuple(hand), pixels=12), models.depth_frame(hand, pixels=12))
    assert_same_bits(models.depth_frame(hand, pixels=np.int64(12), noise=0),
                     models.depth_frame(hand, pixels=12, noise=0.0))


def test_examples_run():
    result = doctest.testmod(models, optionflags=doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS)
    assert result.attempted > 0 and result.failed == 0
