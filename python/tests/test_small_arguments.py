"""The small arguments (centres, radii, faces) and the named results of
every function: read in any layout and dtype as NumPy would read them, and
refused or raised without a crash whatever the extension is handed."""

import pickle

import numpy as np
import pytest

import hullkit
from hullkit import _core
from conftest import assert_same_bits

C1, C2, C3 = np.array([0.25, -1.5, 3.0]), np.array([4.0, 0.5, -1.0]), np.array([0.5, 3.5, 1.25])
RADII = np.array([1.0, 1.5, 1.25])
POINTS = np.random.default_rng(12).uniform(-3, 6, size=(7, 3))


def unaligned(values):
    values = np.ascontiguousarray(values, dtype=np.float64)
    return np.frombuffer(b"\0" + values.tobytes(), dtype=np.float64, offset=1).reshape(values.shape)


class Subclass(np.ndarray):
    pass


# Each turns a float64 array into another that holds the same values.
SMALL_LAYOUTS = {
    "reversed view": lambda v: np.flip(np.flip(v).copy()),
    "every other element": lambda v: np.repeat(v, 2)[::2].reshape(v.shape),
    "Fortran order": lambda v: np.asfortranarray(v),
    "big endian": lambda v: v.astype(">f8"),
    "float32": lambda v: v.astype(np.float32),
    "float16": lambda v: v.astype(np.float16),
    "unaligned": unaligned,
    "read-only": lambda v: np.lib.stride_tricks.as_strided(v, writeable=False),
    "list": lambda v: v.tolist(),
    "subclass": lambda v: v.view(Subclass),
}

CALLS = {
    "capsule_distance": lambda f: hullkit.capsule_distance(f(C1), f(C2), 1.5, 0.75, POINTS),
    "capsule_snap": lambda f: hullkit.capsule_snap(POINTS, f(C1), f(C2), 1.5, 0.75),
    "slab_faces": lambda f: hullkit.slab_faces(f(np.stack([C1, C2, C3])), f(RADII)),
    "slab_distance": lambda f: hullkit.slab_distance(f(np.stack([C1, C2, C3])), f(RADII), POINTS),
    "slab_distance, faces given": lambda f: hullkit.slab_distance(
        np.stack([C1, C2, C3]), RADII, POINTS, f(np.stack(hullkit.slab_faces(np.stack([C1, C2, C3]), RADII)))),
    "triangle_closest": lambda f: hullkit.triangle_closest(POINTS, f(C1), f(C2), f(C3)),
}


def same_results(a, b):
    if isinstance(a, tuple):
        assert type(a) is type(b) and len(a) == len(b)
        for x, y in zip(a, b):
            same_results(x, y)
    else:
        assert a.dtype == b.dtype
        assert_same_bits(a.astype(np.float64), b.astype(np.float64))


@pytest.mark.parametrize("layout", list(SMALL_LAYOUTS))
@pytest.mark.parametrize("call", list(CALLS))
def test_small_arguments_in_every_layout_give_the_same_bits(call, layout):
    change = SMALL_LAYOUTS[layout]
    # the reference: the same values (rounded to a narrower dtype) as a C-ordered float64 array
    same_results(CALLS[call](change), CALLS[call](lambda v: np.array(change(v), dtype=np.float64)))


@pytest.mark.parametrize("radius", [1.5, np.float64(1.5), np.float32(1.5), np.array(1.5), np.array([[1.5]]),
                                    [1.5], 3 // 2 + 0.5, np.int8(3) / 2, np.array(1.5, dtype=">f8")])
def test_a_radius_is_any_single_number(radius):
    same_results(hullkit.capsule_snap(POINTS, C1, C2, radius, 0.75), hullkit.capsule_snap(POINTS, C1, C2, 1.5, 0.75))


def test_faces_as_a_pair_of_arrays_are_read_like_their_stack():
    centres = np.stack([C1, C2, C3])
    faces = hullkit.slab_faces(centres, RADII)
    for given in [faces, tuple(faces), [faces.f, faces.g], (faces.f.astype(np.float32), faces.g),
                  (np.asfortranarray(faces.f), faces.g[::-1][::-1].astype(">f8")), (faces.f.tolist(), faces.g),
                  (faces.f.view(Subclass), unaligned(faces.g))]:
        stacked = np.stack([np.array(face, dtype=np.float64) for face in given])
        assert_same_bits(hullkit.slab_distance(centres, RADII, POINTS, given),
                         hullkit.slab_distance(centres, RADII, POINTS, stacked))
    # a pair that is not two (3, 3) arrays is read (and refused) as one array
    for given, error, identifier, words in [
        ((faces.f, faces.g, faces.f), hullkit.HullkitValueError, "slab_distance:wrongShape", "(3, 3, 3)"),
        ((faces.f, faces.g[:2]), hullkit.HullkitTypeError, "slab_distance:wrongType", "faces"),
        ((faces.f[:, :2], faces.g[:, :2]), hullkit.HullkitValueError, "slab_distance:wrongShape", "(2, 3, 2)"),
        ((faces.f.astype(complex), faces.g), hullkit.HullkitTypeError, "slab_distance:wrongType", "complex128"),
        ((faces.f.astype(object), faces.g), hullkit.HullkitTypeError, "slab_distance:wrongType", "object"),
    ]:
        with pytest.raises(error) as caught:
            hullkit.slab_distance(centres, RADII, POINTS, given)
        assert caught.value.identifier == identifier and words in str(caught.value), str(caught.value)


RESULTS = {
    "capsule_snap": (lambda: hullkit.capsule_snap(POINTS, C1, C2, 1.5, 0.75), hullkit.CapsuleSnap),
    "slab_faces": (lambda: hullkit.slab_faces(np.stack([C1, C2, C3]), RADII), hullkit.SlabFaces),
    "triangle_closest": (lambda: hullkit.triangle_closest(POINTS, C1, C2, C3), hullkit.TriangleClosest),
}


@pytest.mark.parametrize("name", list(RESULTS))
def test_results_are_the_named_tuples_of_the_package(name):
    call, cls = RESULTS[name]
    result = call()
    assert type(result) is cls
    assert all(getattr(result, field) is item for field, item in zip(cls._fields, result))
    copy = pickle.loads(pickle.dumps(result))
    same_results(copy, result)
    assert result._replace(**{cls._fields[0]: None})[0] is None
    assert repr(result).startswith(cls.__name__ + "(")
    # each output is an array of its own, not a view of a shared block
    assert all(item.base is None and item.flags.owndata and item.flags.writeable for item in result)


def test_only_named_tuples_without_instance_attributes_are_taken_as_results():
    class WithAttributes(tuple):
        _fields = ("q", "s", "feature", "inside")

    class TooFew(hullkit.SlabFaces):
        __slots__ = ()

    for function, cls, error in [("capsule_snap", WithAttributes, ValueError), ("capsule_snap", TooFew, ValueError),
                                 ("capsule_snap", list, TypeError), ("capsule_snap", 3, TypeError),
                                 ("no_such_function", hullkit.CapsuleSnap, ValueError)]:
        with pytest.raises(error):
            _core.use_result_type(function, cls)
    assert type(RESULTS["capsule_snap"][0]()) is hullkit.CapsuleSnap


@pytest.mark.parametrize("name, count", [("capsule_distance", 6), ("capsule_snap", 6), ("slab_faces", 3),
                                         ("slab_distance", 5), ("triangle_closest", 5),
                                         ("distance_transform", 3), ("distance_transform_edt", 4)])
def test_the_extension_refuses_a_wrong_number_of_arguments(name, count):
    function = getattr(_core, name)
    for arguments in [(), (None,) * (count - 1), (None,) * (count + 1)]:
        with pytest.raises(TypeError, match=f"{name}.. takes {count} positional arguments, {len(arguments)} given"):
            function(*arguments)
    with pytest.raises(TypeError):
        function(*(None,) * count, threads=None)


HUGE = np.broadcast_to(np.zeros(3), (2 ** 40, 3))  # 2^40 points in 24 bytes


@pytest.mark.parametrize("call", [
    lambda: hullkit.capsule_distance(C1, C2, 1.5, 0.75, HUGE),
    lambda: hullkit.capsule_snap(HUGE, C1, C2, 1.5, 0.75),
    lambda: hullkit.slab_distance(np.stack([C1, C2, C3]), RADII, HUGE),
    lambda: hullkit.triangle_closest(HUGE, C1, C2, C3),
], ids=["capsule_distance", "capsule_snap", "slab_distance", "triangle_closest"])
def test_outputs_too_large_to_allocate_raise_memory_error(call):
    with pytest.raises(MemoryError):
        call()
