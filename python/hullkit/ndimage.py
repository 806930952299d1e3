"""Drop-in replacements for functions of :mod:`scipy.ndimage`, on hullkit's
exact, threaded kernels."""

from __future__ import annotations

from collections.abc import Iterable
from typing import Any, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _core
from ._errors import HullkitRuntimeError, HullkitValueError

__all__ = ["distance_transform_edt"]

_NAME = "distance_transform_edt"


def _runtime_error(reason: str, message: str) -> HullkitRuntimeError:
    return HullkitRuntimeError(message, f"{_NAME}:{reason}")


def _check_outputs(return_distances: bool, return_indices: bool, distances_out: bool, indices_out: bool) -> None:
    messages = []
    if not return_distances and not return_indices:
        messages.append("at least one of return_distances/return_indices must be True")
    if distances_out and not return_distances:
        messages.append("return_distances must be True if distances is supplied")
    if indices_out and not return_indices:
        messages.append("return_indices must be True if indices is supplied")
    if messages:
        raise _runtime_error("badOutputs", ", ".join(messages))


def _sampling(sampling: Any, rank: int) -> Optional[List[float]]:
    if sampling is None:
        return None
    if not isinstance(sampling, str) and isinstance(sampling, Iterable):
        values = list(sampling)
        if len(values) != rank:
            raise _runtime_error("badSampling", "sequence argument must have length equal to input rank")
    else:
        values = [sampling] * rank
    return [float(v) for v in np.asarray(values, dtype=np.float64)]


def distance_transform_edt(
    input: npt.ArrayLike,
    sampling: Any = None,
    return_distances: bool = True,
    return_indices: bool = False,
    distances: Optional[npt.NDArray[np.float64]] = None,
    indices: Optional[npt.NDArray[np.int32]] = None,
    *,
    threads: Optional[int] = None,
) -> Union[None, npt.NDArray[Any], Tuple[npt.NDArray[np.float64], npt.NDArray[np.int32]]]:
    """Exact Euclidean distance transform, as :func:`scipy.ndimage.distance_transform_edt`.

    The distance of every element of ``input`` to the nearest zero
    (background) element, with SciPy's conventions: the same arguments,
    the same output dtypes and layout (distances float64; indices int32 of
    shape ``(input.ndim,) + input.shape``, the coordinates of the nearest
    zero element), the same in-place outputs and the same errors
    (:class:`RuntimeError`). The distances are SciPy's bit for bit; where
    several zero elements are equally near, the one indexed may differ
    from SciPy's choice (it is the one of the smallest C-order index).
    Work is split across ``threads`` (None: ``HULLKIT_NUM_THREADS``, else
    every CPU).

    Any number of dimensions. With unit ``sampling`` (None) every distance
    is exact. With ``sampling`` each distance to the chosen element is
    correctly rounded wherever the products and sums are exact in double,
    and within 2 units of the last place otherwise, as SciPy's own sum is;
    the chosen element is nearest up to that rounding. Sampling steps must
    lie between 1e-100 and 1e100 in magnitude (others are refused with
    ``HullkitValueError``, ``distance_transform_edt:notSupported``).
    Read-only ``distances`` or ``indices`` are refused before any work
    (``HullkitValueError``, ``distance_transform_edt:readOnly``).

    Returns
    -------
    distances : numpy.ndarray, float64, the shape of ``input``
        With ``return_distances``, unless written into ``distances``.
    indices : numpy.ndarray, int32, shape ``(input.ndim,) + input.shape``
        With ``return_indices``, unless written into ``indices``.

    Both as a pair (distances first), one of them alone, or None when
    every output asked for went into the arrays given. A 0-d ``input`` is
    taken as one element of a 1-D array, as SciPy takes it.

    Examples
    --------
    >>> import numpy as np
    >>> from hullkit import ndimage
    >>> a = np.array([[0, 1, 1, 1],
    ...               [0, 0, 1, 1],
    ...               [0, 1, 1, 1]])
    >>> ndimage.distance_transform_edt(a)
    array([[0.        , 1.        , 1.41421356, 2.23606798],
           [0.        , 0.        , 1.        , 2.        ],
           [0.        , 1.        , 1.41421356, 2.23606798]])
    >>> d, i = ndimage.distance_transform_edt(a, return_indices=True)
    >>> i[:, 0, 3]
    array([1, 1], dtype=int32)
    """
    ft_inplace = isinstance(indices, np.ndarray)
    dt_inplace = isinstance(distances, np.ndarray)
    _check_outputs(return_distances, return_indices, dt_inplace, ft_inplace)

    array = np.asarray(input)
    if array.dtype.kind not in "biuf":
        array = np.where(array, 1, 0).astype(np.int8)
    array = np.atleast_1d(array)
    steps = _sampling(sampling, array.ndim)
    shape = (array.ndim,) + array.shape
    if ft_inplace:
        assert indices is not None
        if indices.shape != shape:
            raise _runtime_error("wrongShape", "indices array has wrong shape")
        if indices.dtype.type != np.int32:
            raise _runtime_error("wrongType", "indices array must be int32")
    if dt_inplace:
        assert distances is not None
        if distances.shape != array.shape:
            raise _runtime_error("wrongShape", "distances array has wrong shape")
        if distances.dtype.type != np.float64:
            raise _runtime_error("wrongType", "distances array must be float64")
    # read-only outputs are refused before any work, with SciPy's messages
    if ft_inplace and return_indices and not indices.flags.writeable:  # type: ignore[union-attr]
        raise HullkitValueError("output array is read-only.", f"{_NAME}:readOnly")
    if dt_inplace and return_distances and not distances.flags.writeable:  # type: ignore[union-attr]
        raise HullkitValueError("output array is read-only", f"{_NAME}:readOnly")

    # a step's sign does not change a squared length
    magnitudes = None if steps is None else [abs(step) for step in steps]
    dt, ft, any_zero = _core.distance_transform_edt(array, bool(return_indices), magnitudes, threads)
    if not any_zero:
        # No background: SciPy's feature transform leaves -1 in the first
        # coordinate and 0 in the others, and its distances follow from them.
        ft = np.zeros(shape, dtype=np.int32)
        ft[0] = -1
        if return_distances:
            offsets = (ft - np.indices(array.shape, dtype=ft.dtype)).astype(np.float64)
            if steps is not None:
                for axis, step in enumerate(steps):
                    offsets[axis, ...] *= step
            np.multiply(offsets, offsets, offsets)
            dt = np.sqrt(np.add.reduce(offsets, axis=0))

    result: List[npt.NDArray[Any]] = []
    if return_distances:
        if dt_inplace:
            np.copyto(distances, dt)  # type: ignore[arg-type]
        else:
            result.append(dt)
    if return_indices:
        if ft_inplace:
            np.copyto(indices, ft)  # type: ignore[arg-type]
        else:
            result.append(ft)
    if len(result) == 2:
        return result[0], result[1]
    if len(result) == 1:
        return result[0]
    return None
