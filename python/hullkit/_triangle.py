"""The closest points of a filled triangle."""

from __future__ import annotations

from typing import NamedTuple, Optional

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = ["TriangleClosest", "triangle_closest"]


class TriangleClosest(NamedTuple):
    """The answers of :func:`triangle_closest`, one row a point."""

    q: npt.NDArray[np.float64]
    """(n, 3) float64: the closest point of the filled triangle."""
    feature: npt.NDArray[np.int8]
    """(n, 3) int8: the corners (0: a, 1: b, 2: c) of the feature q lies on,
    padded with -1: [0, 1, 2] the face, two corners an edge, one a corner."""


# The extension returns its results as this class.
_core.use_result_type("triangle_closest", TriangleClosest)


def triangle_closest(
    points: npt.ArrayLike,
    a: npt.ArrayLike,
    b: npt.ArrayLike,
    c: npt.ArrayLike,
    *,
    threads: Optional[int] = None,
) -> TriangleClosest:
    """The closest point of the filled triangle (a, b, c) to each of many points.

    The feature each closest point lies on is given by its corners, in one
    encoding: ``[0, 1, 2]`` the face (the point projects into the
    triangle), ``[i, j, -1]`` the edge from corner i to corner j (edges are
    ``[0, 1]``, ``[0, 2]`` and ``[1, 2]``), ``[i, -1, -1]`` corner i. A tie
    between edges goes to the earlier of ab, ac, bc. A NaN point gives NaN
    and may have no feature (all -1).

    Parameters
    ----------
    points : array_like, shape (n, 3)
        One point a row.
    a, b, c : array_like, shape (3,)
        The corners.
    threads : int, optional
        As for :func:`capsule_distance`.

    Returns
    -------
    TriangleClosest
        ``q`` (n, 3) float64 and ``feature`` (n, 3) int8.

    Examples
    --------
    >>> import hullkit
    >>> hit = hullkit.triangle_closest([[0.2, 0.2, 1], [2, -1, 0], [-1, -1, 0]],
    ...                                [0, 0, 0], [1, 0, 0], [0, 1, 0])
    >>> hit.q
    array([[0.2, 0.2, 0. ],
           [1. , 0. , 0. ],
           [0. , 0. , 0. ]])
    >>> hit.feature
    array([[ 0,  1,  2],
           [ 1, -1, -1],
           [ 0, -1, -1]], dtype=int8)
    """
    return _core.triangle_closest(points, a, b, c, threads)
