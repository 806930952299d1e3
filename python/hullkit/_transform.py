"""The exact Euclidean distance transform."""

from __future__ import annotations

from typing import Literal, Optional, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = ["distance_transform"]

Distances = npt.NDArray[np.float64]
Indices = npt.NDArray[np.int64]


@overload
def distance_transform(features: npt.ArrayLike, *, indices: Literal[False] = ...,
                       threads: Optional[int] = ...) -> Distances: ...
@overload
def distance_transform(features: npt.ArrayLike, *, indices: Literal[True],
                       threads: Optional[int] = ...) -> Tuple[Distances, Indices]: ...
@overload
def distance_transform(features: npt.ArrayLike, *, indices: bool,
                       threads: Optional[int] = ...) -> Union[Distances, Tuple[Distances, Indices]]: ...


def distance_transform(
    features: npt.ArrayLike,
    *,
    indices: bool = False,
    threads: Optional[int] = None,
) -> Union[Distances, Tuple[Distances, Indices]]:
    """Exact Euclidean distance of every element to the nearest nonzero element.

    The nonzero elements of ``features`` (NaN included; any real dtype, bool
    and integers too) are the features. Each distance is the square root of
    the exact squared distance in whole elements, rounded once: results are
    exact, and equal to a brute force over all features.

    Parameters
    ----------
    features : array_like
        An array of any number of dimensions. C-ordered arrays of float64,
        float32, integers and bool are read in place; others are read
        through a mask of one byte an element.
    indices : bool, optional
        Also return the index of each element's nearest feature.
    threads : int, optional
        Threads to split the work across; None follows
        ``HULLKIT_NUM_THREADS``, else every CPU the process may use. Every
        count gives the same bits.

    Returns
    -------
    distances : numpy.ndarray, float64, the shape of ``features``
        0 at a feature; ``inf`` everywhere when there is no feature.
    indices : numpy.ndarray, int64, the shape of ``features``
        With ``indices=True``: the C-order linear index of the nearest
        feature (``numpy.unravel_index`` turns it into coordinates), the
        smallest among equally near ones; -1 everywhere when there is no
        feature.

    Examples
    --------
    >>> import numpy as np
    >>> import hullkit
    >>> image = np.zeros((3, 4), dtype=bool)
    >>> image[0, 0] = image[2, 3] = True
    >>> d, i = hullkit.distance_transform(image, indices=True)
    >>> d
    array([[0.        , 1.        , 2.        , 2.        ],
           [1.        , 1.41421356, 1.41421356, 1.        ],
           [2.        , 2.        , 1.        , 0.        ]])
    >>> i
    array([[ 0,  0,  0, 11],
           [ 0,  0, 11, 11],
           [ 0, 11, 11, 11]])
    """
    distances, nearest, any_feature = _core.distance_transform(features, bool(indices), threads)
    if not any_feature:
        distances.fill(np.inf)
        if nearest is not None:
            nearest.fill(-1)
    if indices:
        return distances, nearest
    return distances
