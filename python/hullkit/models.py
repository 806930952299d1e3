"""Example sphere models to try hullkit on: a hand, and depth frames of it.

The same model as the Octave face's ``hullkit_hand`` (its arrays bit for
bit, the sphere numbers counted from 0), and frames made the same way as
``hullkit_depth_frame``'s, from NumPy's generator.
"""

from __future__ import annotations

import math
from typing import NamedTuple, Optional

import numpy as np
import numpy.typing as npt

from ._errors import HullkitValueError

__all__ = ["HandModel", "hand_model", "depth_frame"]


class HandModel(NamedTuple):
    """The arrays of a sphere model, as :class:`hullkit.SphereModel` takes them."""

    centres: npt.NDArray[np.float64]
    """(S, 3) float64: the spheres' centres, in centimetres."""
    radii: npt.NDArray[np.float64]
    """(S,) float64: the spheres' radii."""
    capsules: npt.NDArray[np.intp]
    """(M, 2): the sphere numbers (from 0) of each capsule."""
    slabs: npt.NDArray[np.intp]
    """(K, 3): the sphere numbers (from 0) of each slab."""


def hand_model(copies: int = 1) -> HandModel:
    """The sphere model of a right hand: 30 spheres, 17 capsules and 14 slabs.

    The hand's palm lies in the plane z = 0 facing +z: 4 x 3 spheres joined
    by 12 slabs; four fingers of three capsules each rise from the palm's
    far row and curl towards the palm; a thumb of three capsules; two wrist
    slabs; a forearm of two capsules. Centimetres.

    ``copies`` > 1 gives that many hands side by side in a square grid,
    each turned a little about z and lifted a little (a model of
    ``31 * copies`` parts, for trying large models).

    Returns
    -------
    HandModel
        ``centres`` (S, 3), ``radii`` (S,), ``capsules`` (M, 2) and ``slabs``
        (K, 3), the numbers counted from 0.

    Examples
    --------
    >>> import hullkit
    >>> from hullkit.models import hand_model
    >>> hand = hand_model()
    >>> hand.centres.shape, hand.capsules.shape, hand.slabs.shape
    ((30, 3), (17, 2), (14, 3))
    >>> hullkit.SphereModel(*hand).part_count
    31
    """
    if isinstance(copies, bool) or not isinstance(copies, (int, np.integer)) or copies < 1:
        raise HullkitValueError(f"hand_model: copies (argument 1) must be a whole number of at "
                                f"least 1, not {copies!r}", "hand_model:badValue")
    if copies > _MOST_COPIES:
        raise HullkitValueError(f"hand_model: copies (argument 1) is {copies}; at most "
                                f"{_MOST_COPIES} copies make a model SphereModel takes (its part "
                                f"numbers fit in 32 bits)", "hand_model:badValue")
    centres, radii, capsules, slabs = _one_hand()
    if copies == 1:
        return HandModel(centres, radii, capsules, slabs)
    copies = int(copies)
    side = math.ceil(math.sqrt(copies))
    count = len(centres)
    # the whole model first, so that one too large for memory fails at once;
    # row h - 1 of each array is copy h
    turned = np.empty((copies, count, 3))
    copied_capsules = np.empty((copies,) + capsules.shape, dtype=capsules.dtype)
    copied_slabs = np.empty((copies,) + slabs.shape, dtype=slabs.dtype)
    # each copy's turn and lift from the scalar sines and cosines, then the
    # coordinates of all copies at once
    a = np.fromiter((0.3 * math.sin(1.7 * h) for h in range(1, copies + 1)), float, copies)
    cos_a = np.fromiter((math.cos(t) for t in a), float, copies)[:, None]
    sin_a = np.fromiter((math.sin(t) for t in a), float, copies)[:, None]
    lift = np.fromiter((2 * math.sin(h) for h in range(1, copies + 1)), float, copies)[:, None]
    h = np.arange(1, copies + 1)[:, None]
    x, y, z = centres[:, 0], centres[:, 1], centres[:, 2]
    turned[:, :, 0] = cos_a * x - sin_a * y + 14 * ((h - 1) % side + 1)
    turned[:, :, 1] = sin_a * x + cos_a * y + 16 * ((h - 1) // side + 1)
    turned[:, :, 2] = z + lift
    offsets = (h - 1)[:, :, None] * count
    np.add(capsules, offsets, out=copied_capsules)
    np.add(slabs, offsets, out=copied_slabs)
    return HandModel(turned.reshape(-1, 3), np.tile(radii, copies),
                     copied_capsules.reshape(-1, 2), copied_slabs.reshape(-1, 3))


# The most copies whose 31 parts each SphereModel numbers in 32 bits.
_MOST_COPIES = 4294967294 // 31


def _one_hand() -> HandModel:
    centres = []
    radii = []
    capsules = []
    slabs = []
    # palm: columns x = -3, -1, 1, 3 (little finger to index), rows y = 0, 3, 6
    for y in (0.0, 3.0, 6.0):
        for x in (-3.0, -1.0, 1.0, 3.0):
            centres.append([x, y, 0.0])
    radii += [1.1, 1.2, 1.2, 1.1, 1.15, 1.25, 1.25, 1.15, 1.0, 1.05, 1.05, 1.0]
    for row in range(2):
        for column in range(3):
            a = 4 * row + column
            b, c, d = a + 1, a + 4, a + 5
            slabs += [[a, b, c], [b, d, c]]
    # fingers from the far row (spheres 8..11), three segments each, curling
    lengths = [[2.4, 2.0, 1.6], [2.9, 2.3, 1.8], [3.1, 2.5, 1.9], [2.7, 2.2, 1.7]]
    finger_radii = [[0.85, 0.75, 0.65], [0.95, 0.85, 0.7], [0.95, 0.85, 0.72], [0.9, 0.8, 0.68]]
    for f in range(1, 5):
        base = 7 + f
        p = list(centres[base])
        angle = 0.15 * f
        previous = base
        for k in range(3):
            angle += 0.35
            length = lengths[f - 1][k]
            step = [0.0, math.cos(angle), -math.sin(angle) * 0.8]
            p = [p[0] + length * step[0] + 0.15 * (f - 2.5),
                 p[1] + length * step[1] + 0.0,
                 p[2] + length * step[2] + 0.0]
            centres.append(p)
            radii.append(finger_radii[f - 1][k])
            capsules.append([previous, len(centres) - 1])
            previous = len(centres) - 1
    # thumb from the near index-side sphere (3), away from the palm
    p = list(centres[3])
    previous = 3
    for step, radius in zip([[2.2, 0.9, -0.4], [1.8, 1.3, -0.6], [1.4, 1.2, -0.5]],
                            [1.0, 0.85, 0.75]):
        p = [p[0] + step[0], p[1] + step[1], p[2] + step[2]]
        centres.append(p)
        radii.append(radius)
        capsules.append([previous, len(centres) - 1])
        previous = len(centres) - 1
    # wrist: two spheres below the near row, a slab of each with the palm's middle
    centres += [[-1.5, -3.0, 0.0], [1.5, -3.0, 0.0]]
    radii += [1.3, 1.3]
    s = len(centres)  # one past the second wrist sphere
    slabs += [[s - 2, s - 1, 1], [s - 1, 2, 1]]
    # forearm: one sphere further down, a capsule from each wrist sphere
    centres.append([0.0, -13.0, -0.5])
    radii.append(2.0)
    capsules += [[s - 2, s], [s - 1, s]]
    return HandModel(np.array(centres, dtype=np.float64), np.array(radii, dtype=np.float64),
                     np.array(capsules, dtype=np.intp), np.array(slabs, dtype=np.intp))


def depth_frame(hand: HandModel, pixels: int = 100, noise: float = 0.05, *,
                seed: Optional[int] = 1) -> npt.NDArray[np.float64]:
    """A synthetic depth frame of a sphere model seen from above (+z).

    The points of the pixels (a ``pixels`` x ``pixels`` grid over the
    model's extent in x and y) that see the model, each on the front-most
    surface of the model found in it, moved along the view by Gaussian
    noise of standard deviation ``noise``. The surface is sampled by
    projecting random points around the model onto it with
    :meth:`hullkit.SphereModel.snap`, keeping the samples on the model's
    outer surface that face the camera and, per pixel, the one nearest to
    the camera. ``seed`` seeds the frame's own generator (the same seed,
    the same frame).

    ``hand`` is a :class:`HandModel` or any sequence of its four arrays;
    ``pixels`` must be a whole number of at least 1 and ``noise`` a finite
    number of at least 0 (others raise ``HullkitValueError``,
    ``depth_frame:badValue``).

    Returns
    -------
    numpy.ndarray, shape (n, 3), float64
        One point a row, in the order of the pixels (x fastest).

    Examples
    --------
    >>> from hullkit.models import hand_model, depth_frame
    >>> frame = depth_frame(hand_model(), pixels=32)
    >>> frame.shape[1], 200 < len(frame) <= 32 * 32
    (3, True)
    """
    from . import SphereModel

    if isinstance(pixels, bool) or not isinstance(pixels, (int, np.integer)) or pixels < 1:
        raise HullkitValueError(f"depth_frame: pixels (argument 2) must be a whole number of at least 1, "
                                f"not {pixels!r}", "depth_frame:badValue")
    if (isinstance(noise, bool) or not isinstance(noise, (int, float, np.integer, np.floating))
            or not 0 <= noise < math.inf):
        raise HullkitValueError(f"depth_frame: noise (argument 3) must be a finite number of at least 0, "
                                f"not {noise!r}", "depth_frame:badValue")
    model = SphereModel(*hand)
    rng = np.random.default_rng(seed)
    # the model's own checked copies: any sequence of the four arrays will do
    lo = (model.centres - model.radii[:, None]).min(axis=0)
    hi = (model.centres + model.radii[:, None]).max(axis=0)
    samples = max(20 * pixels ** 2, 10000)
    snap = model.snap(lo + (hi - lo) * rng.random((samples, 3)))
    surface = snap.q[snap.q[:, 2] - snap.s[:, 2] > 0]  # the outward normal faces the camera
    # a surface point of one part may lie inside another: keep those on the
    # model's own surface
    surface = surface[model.distance(surface) > -1e-9]
    ix = np.minimum(pixels - 1, np.floor(pixels * (surface[:, 0] - lo[0]) / (hi[0] - lo[0])))
    iy = np.minimum(pixels - 1, np.floor(pixels * (surface[:, 1] - lo[1]) / (hi[1] - lo[1])))
    pixel = (ix + pixels * iy).astype(np.intp)
    # the front-most sample of each pixel: sort by pixel, then height; keep the last
    order = np.lexsort((surface[:, 2], pixel))
    pixel, surface = pixel[order], surface[order]
    last = np.append(pixel[1:] != pixel[:-1], True)
    frame: npt.NDArray[np.float64] = surface[last].copy()
    frame[:, 2] += noise * rng.standard_normal(len(frame))
    return frame
