"""Random arguments of every kind: each call returns or raises the package's
errors, and none crashes the interpreter."""

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

import hullkit
from hullkit import ndimage
from hullkit.models import hand_model

MODEL = hullkit.SphereModel(*hand_model())

scalars = st.sampled_from([None, "text", b"bytes", object(), 1, -1, 0, 2**70, 1.5, float("nan"), float("inf"),
                           True, 1 + 2j, [], [[]], [[1, 2], [3]], {}, (1, 2, 3)])
dtypes = st.sampled_from([np.float64, np.float32, np.float16, np.longdouble, np.int8, np.uint64, np.int64, bool,
                          np.complex128, object, "U3", "M8[s]", ">f8", [("a", "f8"), ("b", "i4")]])


@st.composite
def arrays(draw):
    shape = tuple(draw(st.lists(st.integers(0, 4), max_size=3)))
    dtype = np.dtype(draw(dtypes))
    if dtype.kind in "OUMV":
        return np.zeros(shape, dtype=dtype)
    values = draw(st.lists(st.sampled_from([0.0, 1.0, -2.5, np.nan, np.inf, 1e300, 3.0]),
                           min_size=int(np.prod(shape)), max_size=int(np.prod(shape))))
    with np.errstate(all="ignore"):
        array = np.array(values, dtype=np.float64).reshape(shape).astype(dtype)
    layout = draw(st.sampled_from(["c", "fortran", "reversed", "broadcast", "readonly"]))
    if layout == "fortran":
        array = np.asfortranarray(array)
    elif layout == "reversed" and array.ndim:
        array = array[::-1]
    elif layout == "broadcast" and array.ndim:
        array = np.broadcast_to(array[:1], array.shape)
    elif layout == "readonly":
        array.setflags(write=False)
    return array


values = st.one_of(scalars, arrays())
threads = st.one_of(st.none(), st.sampled_from([0, 1, 3, -2, 2**40, "2", 2.0, True]))

FUNCTIONS = {
    "capsule_distance": (5, lambda a, t: hullkit.capsule_distance(*a, threads=t)),
    "capsule_snap": (5, lambda a, t: hullkit.capsule_snap(*a, threads=t)),
    "slab_faces": (2, lambda a, t: hullkit.slab_faces(*a, threads=t)),
    "slab_distance": (4, lambda a, t: hullkit.slab_distance(*a, threads=t)),
    "triangle_closest": (4, lambda a, t: hullkit.triangle_closest(*a, threads=t)),
    "SphereModel": (4, lambda a, t: hullkit.SphereModel(*a)),
    "SphereModel.snap": (1, lambda a, t: MODEL.snap(*a, threads=t)),
    "distance_transform": (1, lambda a, t: hullkit.distance_transform(a[0], indices=True, threads=t)),
}


@pytest.mark.parametrize("name", list(FUNCTIONS))
def test_random_arguments_are_answered_or_refused(name):
    count, call = FUNCTIONS[name]

    @settings(max_examples=300, deadline=None, derandomize=True,
              suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
    @given(st.lists(values, min_size=count, max_size=count), threads)
    def check(arguments, thread_count):
        try:
            call(arguments, thread_count)
        except hullkit.HullkitError as error:
            assert error.identifier.split(":")[0] in name
            assert isinstance(error, (TypeError, ValueError))

    check()


@settings(max_examples=300, deadline=None, derandomize=True)
@given(values, st.one_of(st.none(), values), st.booleans(), st.booleans())
def test_the_drop_in_never_crashes(image, sampling, return_distances, return_indices):
    try:
        ndimage.distance_transform_edt(image, sampling=sampling, return_distances=return_distances,
                                       return_indices=return_indices)
    except (hullkit.HullkitError, TypeError, ValueError, RuntimeError):
        pass
