"""A model of spheres joined by Capsules and Slabs, queried for many points."""

from __future__ import annotations

from typing import Any, NamedTuple, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = ["ModelSnap", "SphereModel"]


class ModelSnap(NamedTuple):
    """The answers of :meth:`SphereModel.snap`, one row a point."""

    distance: npt.NDArray[np.float64]
    """(n,) float64: the signed distance to the nearest part (negative inside)."""
    part: npt.NDArray[np.int64]
    """(n,) int64: that part's number (Capsules 0 ... m - 1, then Slabs); the lowest on a tie."""
    q: npt.NDArray[np.float64]
    """(n, 3) float64: the closest point of that part's surface."""
    s: npt.NDArray[np.float64]
    """(n, 3) float64: its skeleton point (q lies at the local radius from s)."""
    feature: npt.NDArray[np.int64]
    """(n, 3) int64: the spheres of the feature q lies on, padded with -1:
    one for a cap, two for a side, three for a Slab's face."""
    weights: npt.NDArray[np.float64]
    """(n, 3) float64: s as a combination of those spheres' centres
    (s = sum w c, local radius = sum w r, to rounding), padded with 0."""


class SphereModel:
    """Spheres joined by Capsules (pairs) and Slabs (triples), checked and
    prepared once for many queries.

    The model is the union of its parts; its parts and their
    bounding-volume hierarchy are built when it is made and kept, so an
    application that asks it every frame pays for them once. It is
    immutable and pickles (the copy prepares itself again once).

    Parameters
    ----------
    centres : array_like, shape (s, 3)
        One sphere centre a row, finite.
    radii : array_like, shape (s,)
        Finite radii of at least 0.
    capsules : array_like of int, shape (m, 2)
        Sphere numbers (from 0) of each Capsule; any empty array for none.
    slabs : array_like of int, shape (k, 3)
        Sphere numbers of each Slab; any empty array for none.
    threads : int, optional
        Threads preparing the parts and building the hierarchy (a model of
        up to 128 parts is prepared on the calling thread); None follows
        ``HULLKIT_NUM_THREADS``, else every CPU the process may use. Every
        count gives the same model. It is not kept: each query takes its
        own ``threads``.

    Parts are numbered Capsules first, then Slabs. A Slab whose spheres have
    no two tangent planes but one of which lies inside the Capsule of the
    other two is that Capsule.

    Raises
    ------
    HullkitValueError
        ``SphereModel:wrongShape``, ``badRadius``, ``notFinite``,
        ``badSphereNumber``, ``noParts``, ``degenerateCapsule`` (coincident
        centres, or one sphere inside the other), ``degenerateSlab``,
        ``wrongThreads``.
    HullkitTypeError
        ``SphereModel:wrongType`` (sphere numbers must be integers),
        ``wrongThreads``.

    Examples
    --------
    >>> import hullkit
    >>> model = hullkit.SphereModel([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1, 1],
    ...                             capsules=[[0, 1], [0, 2]])
    >>> model.distance([[2, 3, 0], [2, -2, 0]])
    array([1., 1.])
    >>> model.snap([[2, 3, 0]]).part
    array([1])
    """

    __slots__ = ("_prepared", "_arrays")
    _prepared: _core.PreparedModel
    _arrays: _core.ModelArrays

    def __init__(
        self,
        centres: npt.ArrayLike,
        radii: npt.ArrayLike,
        capsules: npt.ArrayLike = (),
        slabs: npt.ArrayLike = (),
        *,
        threads: Optional[int] = None,
    ) -> None:
        prepared = _core.PreparedModel(centres, radii, capsules, slabs, threads)
        object.__setattr__(self, "_prepared", prepared)
        object.__setattr__(self, "_arrays", prepared.state())

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("a SphereModel is immutable")

    def __delattr__(self, name: str) -> None:
        raise AttributeError("a SphereModel is immutable")

    def __reduce__(self) -> Tuple[Any, ...]:
        return (SphereModel, self._arrays)

    def __repr__(self) -> str:
        return (f"SphereModel({len(self.radii)} spheres, {len(self.capsules)} capsules, "
                f"{len(self.slabs)} slabs)")

    @property
    def centres(self) -> npt.NDArray[np.float64]:
        """(s, 3) float64, read-only."""
        return self._arrays[0]

    @property
    def radii(self) -> npt.NDArray[np.float64]:
        """(s,) float64, read-only."""
        return self._arrays[1]

    @property
    def capsules(self) -> npt.NDArray[np.int64]:
        """(m, 2) int64 sphere numbers, read-only."""
        return self._arrays[2]

    @property
    def slabs(self) -> npt.NDArray[np.int64]:
        """(k, 3) int64 sphere numbers, read-only."""
        return self._arrays[3]

    @property
    def part_count(self) -> int:
        """The number of parts, Capsules and Slabs."""
        return int(self._prepared.part_count)

    def distance(self, points: npt.ArrayLike, *, threads: Optional[int] = None) -> npt.NDArray[np.float64]:
        """Signed distances of many points to the model (its nearest part).

        Parameters
        ----------
        points : array_like, shape (n, 3)
            One point a row.
        threads : int, optional
            Threads to split the points across; None follows
            ``HULLKIT_NUM_THREADS``, else every CPU the process may use.
            Every count gives the same bits.

        Returns
        -------
        numpy.ndarray, shape (n,), float64
            The minimum over the parts of their signed distances, bit for
            bit; NaN for a NaN point.

        Examples
        --------
        >>> import hullkit
        >>> model = hullkit.SphereModel([[0, 0, 0], [4, 0, 0]], [1, 0.5], capsules=[[0, 1]])
        >>> model.distance([[-3, 0, 0], [0, 0, 0]])
        array([ 2., -1.])
        """
        return self._prepared.distance(points, threads)

    def snap(self, points: npt.ArrayLike, *, threads: Optional[int] = None) -> ModelSnap:
        """The nearest part of each point, its closest surface point and feature.

        Parameters
        ----------
        points : array_like, shape (n, 3)
            One point a row.
        threads : int, optional
            As for :meth:`distance`.

        Returns
        -------
        ModelSnap
            ``distance`` (n,), ``part`` (n,) int64, ``q`` and ``s`` (n, 3),
            ``feature`` (n, 3) int64 sphere numbers padded with -1 and
            ``weights`` (n, 3). A point on its skeleton (on an axis, at a
            centre) has its surface point in a fixed direction at the same
            local radius.

        Examples
        --------
        >>> import hullkit
        >>> model = hullkit.SphereModel([[0, 0, 0], [4, 0, 0]], [1, 1], capsules=[[0, 1]])
        >>> snap = model.snap([[2, 3, 0], [-2, 0, 0]])
        >>> snap.q
        array([[ 2.,  1.,  0.],
               [-1.,  0.,  0.]])
        >>> snap.feature
        array([[ 0,  1, -1],
               [ 0, -1, -1]])
        >>> snap.weights
        array([[0.5, 0.5, 0. ],
               [1. , 0. , 0. ]])
        """
        return ModelSnap(*self._prepared.snap(points, threads))

    def jacobian(self, points: npt.ArrayLike, *, threads: Optional[int] = None) -> Any:
        """The derivatives of the points' distances with respect to the model.

        Parameters
        ----------
        points : array_like, shape (n, 3)
            One point a row.
        threads : int, optional
            As for :meth:`distance`.

        Returns
        -------
        scipy.sparse.csc_matrix, shape (n, 4 s), float64
            Row j holds the derivatives of point j's distance with respect
            to the parameter vector ``np.concatenate([centres.ravel(),
            radii])``: columns 3 m to 3 m + 2 the centre of sphere m, column
            3 s + m its radius. For each sphere i of the point's feature
            with weight w: -w n at its centre and -w at its radius, n the
            unit normal from the skeleton point to the surface point (to
            the point itself on a sphere of radius 0). A sphere named
            twice sums its weights; exact zeros are not stored, NaN is.
            So a change dx of the parameters changes the distances by
            ``J @ dx`` to first order.

        Examples
        --------
        >>> import hullkit
        >>> model = hullkit.SphereModel([[0, 0, 0], [4, 0, 0]], [1, 1], capsules=[[0, 1]])
        >>> model.jacobian([[1, 3, 0]]).toarray()
        array([[ 0.  , -0.75,  0.  ,  0.  , -0.25,  0.  , -0.75, -0.25]])
        """
        from scipy.sparse import csc_matrix  # type: ignore[import]

        values, rows, starts, count, columns = self._prepared.jacobian(points, threads)
        return csc_matrix((values, rows, starts), shape=(count, columns))
