"""The tangent triangles of three spheres, and signed distances to their hull."""

from __future__ import annotations

from typing import NamedTuple, Optional

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = ["SlabFaces", "slab_faces", "slab_distance"]


class SlabFaces(NamedTuple):
    """The two tangent triangles of a Slab, one vertex a row: vertex i is
    where sphere i touches the plane."""

    f: npt.NDArray[np.float64]
    """(3, 3) float64: the triangle on the side of (c2 - c1) x (c3 - c1)."""
    g: npt.NDArray[np.float64]
    """(3, 3) float64: the triangle on the other side."""


# The extension returns its results as this class.
_core.use_result_type("slab_faces", SlabFaces)


def slab_faces(centres: npt.ArrayLike, radii: npt.ArrayLike, *, threads: Optional[int] = None) -> SlabFaces:
    """The two flat faces of the hull of three spheres (a Slab).

    Parameters
    ----------
    centres : array_like, shape (3, 3)
        One centre a row.
    radii : array_like, shape (3,)
        Radii of at least 0.
    threads : int, optional
        Checked as every function's; one Slab's faces are computed on the
        calling thread.

    Returns
    -------
    SlabFaces
        ``f`` and ``g``, (3, 3) each: the points where the spheres touch
        the two planes tangent to all three, sphere i in row i.

    Raises
    ------
    HullkitValueError
        ``slab_faces:noTangentPlane`` when there are not two tangent planes
        (collinear centres, or a sphere inside the hull of the other two);
        ``slab_faces:negativeRadius`` for a negative or NaN radius.

    Examples
    --------
    >>> import hullkit
    >>> faces = hullkit.slab_faces([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1, 1])
    >>> faces.f
    array([[0., 0., 1.],
           [4., 0., 1.],
           [0., 4., 1.]])
    """
    return _core.slab_faces(centres, radii, threads)


def slab_distance(
    centres: npt.ArrayLike,
    radii: npt.ArrayLike,
    points: npt.ArrayLike,
    faces: Optional[npt.ArrayLike] = None,
    *,
    threads: Optional[int] = None,
) -> npt.NDArray[np.float64]:
    """Signed distances of many 3-D points to the hull of three spheres.

    Positive outside, negative inside, +0 on the boundary.

    Parameters
    ----------
    centres : array_like, shape (3, 3)
        One centre a row.
    radii : array_like, shape (3,)
        Radii of at least 0.
    points : array_like, shape (n, 3)
        One point a row.
    faces : array_like, shape (2, 3, 3), optional
        The two tangent triangles (``f`` then ``g``, as :func:`slab_faces`
        returns them), used as given; computed by :func:`slab_faces` when
        None.
    threads : int, optional
        Threads to split the points across; None follows
        ``HULLKIT_NUM_THREADS``, else every CPU the process may use. Every
        count gives the same bits.

    Returns
    -------
    numpy.ndarray, shape (n,), float64

    Examples
    --------
    >>> import hullkit
    >>> hullkit.slab_distance([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1, 1],
    ...                       [[1, 1, 3], [1, 1, 0], [-2, 0, 0]])
    array([ 2., -1.,  1.])
    """
    return _core.slab_distance(centres, radii, points, faces, threads)
