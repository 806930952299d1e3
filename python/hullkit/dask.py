"""hullkit's batch queries over Dask arrays, chunk by chunk.

Each function builds a Dask graph whose tasks call the in-process function
on one chunk; compute it with any scheduler (threads, processes, a
``distributed`` cluster). The results are the in-process results bit for
bit: every chunk is answered by the same kernels, and no answer depends on
the other points or frames of its chunk.

Threads: each task uses ``threads`` threads (None: the
``HULLKIT_NUM_THREADS`` rule, read on the worker). A worker process that
runs one task at a time (``--nthreads 1``) can give each task all its CPUs;
a worker that runs T tasks at once should give each about CPUs / T.
"""

from __future__ import annotations

import operator
import uuid
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, Union, cast

import numpy as np
import numpy.typing as npt
from dask.array.core import Array, from_array
from dask.base import tokenize as _tokenize
from dask.highlevelgraph import HighLevelGraph

from . import SphereModel
from . import distance_transform as _frame_transform
from ._errors import HullkitTypeError, HullkitValueError

__all__ = ["model_snap", "distance_transform"]

# Rows per chunk when points arrive as a NumPy array (or any array-like)
# rather than as a Dask array: big enough that a task's fixed costs vanish.
DEFAULT_POINT_CHUNK = 1 << 18


Shape = Tuple[int, ...]


def _token(*args: Any) -> str:
    return str(_tokenize(*args))  # type: ignore[no-untyped-call]


def _snap_block(model: SphereModel, points: npt.NDArray[Any], threads: Optional[int]) -> Any:
    return model.snap(points, threads=threads)


def _transform_block(stack: npt.NDArray[Any], indices: bool, threads: Optional[int],
                     index_meta: Optional[npt.NDArray[Any]]) -> Any:
    # One transform per frame: the whole block given to the in-process
    # function would be one transform of one dimension more.
    if not indices:
        return _stack([_frame_transform(frame, threads=threads) for frame in stack],
                      stack.shape, np.dtype(np.float64))
    assert index_meta is not None
    pairs = [_frame_transform(frame, indices=True, threads=threads) for frame in stack]
    return (_stack([pair[0] for pair in pairs], stack.shape, np.dtype(np.float64)),
            _stack([pair[1] for pair in pairs], index_meta.shape, index_meta.dtype))


def _stack(arrays: List[npt.NDArray[Any]], empty_shape: Shape,
           dtype: np.dtype[Any]) -> npt.NDArray[Any]:
    return np.stack(arrays) if arrays else np.zeros(empty_shape, dtype=dtype)


def _as_dask(array: Any, chunks: Tuple[int, ...]) -> Array:
    if isinstance(array, Array):
        return array
    value = np.asarray(array)
    return cast(Array, from_array(  # type: ignore[no-untyped-call]
        value, chunks=chunks[:value.ndim] + (-1,) * (value.ndim - len(chunks))))


def _graph(name: str, layer: Dict[Any, Any], dependencies: List[Array]) -> HighLevelGraph:
    return cast(HighLevelGraph, HighLevelGraph.from_collections(  # type: ignore[no-untyped-call]
        name, layer, dependencies=dependencies))


def _fan_out(source: HighLevelGraph, source_name: str, row_chunks: Shape, source_tail: Shape,
             outputs: Sequence[Tuple[str, Callable[[Any], Any], npt.NDArray[Any]]]) -> List[Array]:
    """One Dask array per output of the tasks (source_name, i) + source_tail.

    Each output is (name, getter, meta): getter picks it from a task's
    result, meta is an array of the output's dtype and of its shape past
    the rows (its chunk along the rows follows row_chunks).
    """
    arrays = []
    for name, getter, meta in outputs:
        tail = meta.shape[1:]
        layer = {(name, i) + (0,) * len(tail): (getter, (source_name, i) + source_tail)
                 for i in range(len(row_chunks))}
        graph = HighLevelGraph({**source.layers, name: layer},
                               {**source.dependencies, name: {source_name}})
        chunks = (row_chunks,) + tuple((extent,) for extent in tail)
        arrays.append(Array(graph, name, chunks, meta=meta[:0]))  # type: ignore[no-untyped-call]
    return arrays


def model_snap(model: SphereModel, points: Any, *, threads: Optional[int] = None) -> Any:
    """Nearest part of ``model`` for every point of a chunked array.

    ``model.snap`` over a Dask array of points, chunk by chunk.

    Parameters
    ----------
    model : SphereModel
        Sent once to each worker that answers a chunk: the graph holds it in
        one task, on which every chunk's task depends.
    points : dask.array.Array or array-like, shape (n, 3)
        One point a row, chunked along the rows (chunks of the columns are
        joined). An array-like is split into chunks of 2**18 rows.
    threads : int or None, keyword only
        Threads of each chunk's call (None: the ``HULLKIT_NUM_THREADS``
        rule on the worker).

    Returns
    -------
    The named tuple of ``model.snap`` (``distance``, ``part``, ``q``, ``s``,
    ``feature``, ...), each field a Dask array chunked along the rows like
    ``points``. Compute the fields together (``dask.compute(result)``) so
    that each chunk is answered once.

    Example
    -------
    >>> import dask, dask.array as da, numpy as np, hullkit, hullkit.dask
    >>> model = hullkit.SphereModel([[0, 0, 0], [4, 0, 0]], [1, 0.5], capsules=[[0, 1]])
    >>> points = da.from_array(np.array([[2.0, 3, 0], [-3, 0, 0], [9, 0, 0]]), chunks=2)
    >>> result, = dask.compute(hullkit.dask.model_snap(model, points))
    >>> result.distance
    array([2.2264..., 2.        , 4.5       ])
    >>> result.part
    array([0, 0, 0])
    """
    if not isinstance(model, SphereModel):
        raise HullkitTypeError(f"model_snap: model (argument 1) must be a hullkit.SphereModel, "
                               f"not {type(model).__name__}", "model_snap:wrongType")
    points = _as_dask(points, (DEFAULT_POINT_CHUNK, 3))
    if points.ndim != 2 or points.shape[1] != 3:
        raise HullkitValueError(f"model_snap: points (argument 2) must be an (n, 3) array, "
                                f"not of shape {points.shape}", "model_snap:wrongShape")
    points = points.rechunk({1: -1})
    # Field names, dtypes and shapes of the outputs; refuses what
    # model.snap refuses (a dtype, a thread count) before any graph is built.
    probe = model.snap(np.zeros((0, 3), dtype=points.dtype), threads=threads)

    # A model has no content hash: each graph gets keys of its own.
    token = _token(points, threads, uuid.uuid4().hex)
    model_key = "hullkit-model-" + token
    snap_name = "hullkit-snap-" + token
    layer: Dict[Any, Any] = {model_key: model}
    for i in range(points.numblocks[0]):
        layer[(snap_name, i)] = (_snap_block, model_key, (points.name, i, 0), threads)
    source = _graph(snap_name, layer, [points])
    fields = type(probe)._fields
    arrays = _fan_out(source, snap_name, points.chunks[0], (),
                      [(f"hullkit-snap-{field}-{token}", operator.attrgetter(field),
                        np.asarray(getattr(probe, field))) for field in fields])
    return type(probe)._make(arrays)


def distance_transform(stack: Any, *, indices: bool = False,
                       threads: Optional[int] = None) -> Union[Array, Tuple[Array, Array]]:
    """Distance transform of every frame of a stack, chunked along the frames.

    ``hullkit.distance_transform`` of each ``stack[i]``, chunk by chunk.

    Parameters
    ----------
    stack : dask.array.Array or array-like, shape (frames, ...)
        The frames along the first axis, chunked along it (chunks of the
        other axes are joined: a transform needs its whole frame). An
        array-like is split into chunks of one frame.
    indices : bool, keyword only
        Also return the nearest feature element of every element, as
        ``hullkit.distance_transform`` gives them for one frame, stacked
        along a new first axis.
    threads : int or None, keyword only
        Threads of each frame's call (None: the ``HULLKIT_NUM_THREADS``
        rule on the worker).

    Returns
    -------
    distances : dask.array.Array of float64, the shape of ``stack``
    nearest : dask.array.Array, only when ``indices`` is true: of shape
        (frames,) + the shape of one frame's indices.

    Example
    -------
    >>> import numpy as np, dask.array as da, hullkit.dask
    >>> stack = da.from_array(np.eye(3)[None].repeat(4, axis=0), chunks=(2, 3, 3))
    >>> hullkit.dask.distance_transform(stack)[3].compute()
    array([[0.        , 1.        , 1.41421356],
           [1.        , 0.        , 1.        ],
           [1.41421356, 1.        , 0.        ]])
    """
    stack = _as_dask(stack, (1,))
    if stack.ndim < 2:
        raise HullkitValueError(f"distance_transform: stack (argument 1) must have an axis of "
                                f"frames and the frames' axes, not shape {stack.shape}",
                                "distance_transform:wrongShape")
    frame_shape = stack.shape[1:]
    # Dtypes and shapes of the outputs; refuses what the in-process
    # function refuses (a dtype, a dimension, a thread count) before any
    # graph is built.
    probe = _frame_transform(np.zeros((1,) * len(frame_shape), dtype=stack.dtype),
                             indices=bool(indices), threads=threads)
    stack = stack.rechunk({axis: -1 for axis in range(1, stack.ndim)})
    token = _token(stack, bool(indices), threads)
    tail = (0,) * len(frame_shape)
    if not indices:
        return cast(Array, stack.map_blocks(_transform_block, False, threads, None,
                                            dtype=np.float64,
                                            name="hullkit-distance-transform-" + token,
                                            meta=np.zeros((0,) * stack.ndim)))

    nearest = np.asarray(probe[1])
    # One frame's indices: its axes last, after any axis of coordinates.
    index_shape = nearest.shape[:nearest.ndim - len(frame_shape)] + frame_shape
    name = "hullkit-distance-transform-" + token
    index_meta = np.zeros((0,) + index_shape, dtype=nearest.dtype)
    layer = {(name, i) + tail: (_transform_block, (stack.name, i) + tail, True, threads,
                                index_meta)
             for i in range(stack.numblocks[0])}
    source = _graph(name, layer, [stack])
    distances, nearest_array = _fan_out(
        source, name, stack.chunks[0], tail,
        [("hullkit-distances-" + token, operator.itemgetter(0), np.zeros((0,) + frame_shape)),
         ("hullkit-nearest-" + token, operator.itemgetter(1), index_meta)])
    return distances, nearest_array
