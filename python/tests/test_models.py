"""hullkit.models: the example hand."""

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


@pytest.mark.parametrize("copies", [0, -1, 1.5, True, "2", None])
def test_hand_refuses_what_is_no_count(copies):
    with pytest.raises(hullkit.HullkitValueError) as error:
        models.hand_model(copies)
    assert error.value.identifier == "hand_model:badValue"


def test_examples_run():
    result = doctest.testmod(models, optionflags=doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS)
    assert result.attempted > 0 and result.failed == 0
