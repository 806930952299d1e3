"""Signed distances to, and projections onto, one Capsule."""

from __future__ import annotations

from typing import NamedTuple, Optional

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = ["CapsuleSnap", "capsule_distance", "capsule_snap"]


def capsule_distance(
    c1: npt.ArrayLike,
    c2: npt.ArrayLike,
    r1: npt.ArrayLike,
    r2: npt.ArrayLike,
    points: npt.ArrayLike,
    *,
    threads: Optional[int] = None,
) -> npt.NDArray[np.float64]:
    """Signed distances of many points to the Capsule of two balls.

    The Capsule is the convex hull of the balls (c1, r1) and (c2, r2) in d
    dimensions. Distances are positive outside, negative inside and +0 on
    the boundary; a point on the axis lies at the local radius's depth.

    Parameters
    ----------
    c1, c2 : array_like, shape (d,)
        The centres; d may be any number, 0 included.
    r1, r2 : float
        The radii.
    points : array_like, shape (n, d)
        One point a row. A float64 array of any order and strides is read
        in place; other real dtypes are converted.
    threads : int, optional
        Threads to split the points across; None follows the
        ``HULLKIT_NUM_THREADS`` environment variable, else every CPU the
        process may use. Every count gives the same bits.

    Returns
    -------
    numpy.ndarray, shape (n,), float64

    Examples
    --------
    >>> import hullkit
    >>> hullkit.capsule_distance([0, 0, 0], [4, 0, 0], 1, 1, [[2, 3, 0], [2, 0, 0], [-1, 0, 0]])
    array([ 2., -1.,  0.])
    """
    return _core.capsule_distance(c1, c2, r1, r2, points, threads)


class CapsuleSnap(NamedTuple):
    """The projections of :func:`capsule_snap`, one row a point."""

    q: npt.NDArray[np.float64]
    """(n, 3) float64: the closest point of the Capsule's surface."""
    s: npt.NDArray[np.float64]
    """(n, 3) float64: the skeleton point (a centre, or on the axis)."""
    feature: npt.NDArray[np.int8]
    """(n,) int8: 0 the cap of sphere 1 (c1), 1 the cap of sphere 2 (c2), 2 the side."""
    inside: npt.NDArray[np.bool_]
    """(n,) bool: |p - s| - |q - s| <= -1e-6, or NaN."""


# The extension returns its results as this class.
_core.use_result_type("capsule_snap", CapsuleSnap)


def capsule_snap(
    points: npt.ArrayLike,
    c1: npt.ArrayLike,
    c2: npt.ArrayLike,
    r1: npt.ArrayLike,
    r2: npt.ArrayLike,
    *,
    threads: Optional[int] = None,
) -> CapsuleSnap:
    """Projections of many 3-D points onto the Capsule of two spheres.

    For each point p: the surface point q closest to p, the skeleton point
    s (q lies on the ray from s through p, at the local radius from s), the
    feature q lies on and whether p lies inside. A point that is its own
    skeleton point (on the axis, or at a centre) has no direction to project
    along: its q is NaN and it counts as inside. Degenerate Capsules
    (coincident centres, one sphere inside the other) follow IEEE
    arithmetic.

    Parameters
    ----------
    points : array_like, shape (n, 3)
        One point a row.
    c1, c2 : array_like, shape (3,)
        The centres.
    r1, r2 : float
        The radii.
    threads : int, optional
        As for :func:`capsule_distance`.

    Returns
    -------
    CapsuleSnap
        ``q`` (n, 3), ``s`` (n, 3), ``feature`` (n,) int8 (0: the cap of
        c1, 1: the cap of c2, 2: the side) and ``inside`` (n,) bool.

    Examples
    --------
    >>> import hullkit
    >>> snap = hullkit.capsule_snap([[2, 3, 0], [-3, 0, 0]], [0, 0, 0], [4, 0, 0], 1, 1)
    >>> snap.q
    array([[ 2.,  1.,  0.],
           [-1.,  0.,  0.]])
    >>> snap.feature, snap.inside
    (array([2, 0], dtype=int8), array([False, False]))
    """
    return _core.capsule_snap(points, c1, c2, r1, r2, threads)
