"""distance_transform and the SciPy drop-in hullkit.ndimage.distance_transform_edt."""

import numpy as np
import pytest
from scipy import ndimage as scipy_ndimage

import hullkit
from conftest import assert_same_bits
from hullkit import ndimage


def brute_force(features):
    """Squared distances to the nearest feature and its smallest C-order index, by trying every feature."""
    shape = features.shape
    coordinates = np.indices(shape).reshape(len(shape), -1).T
    where = np.flatnonzero(features)
    squared = ((coordinates[:, None, :] - coordinates[where][None, :, :]) ** 2).sum(axis=2)
    best = squared.min(axis=1)
    first = where[np.argmax(squared == best[:, None], axis=1)]
    return np.sqrt(best.astype(float)).reshape(shape), first.reshape(shape)


SHAPES = [(1,), (17,), (1, 1), (1, 23), (23, 1), (9, 14), (31, 8), (64, 65), (1, 1, 1), (6, 1, 9), (7, 8, 9),
          (1, 30, 1), (3, 4, 5, 6), (2, 1, 3, 1, 4)]


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("density", [0.002, 0.05, 0.5, 0.97])
def test_distances_and_indices_equal_brute_force(shape, density):
    rng = np.random.default_rng(hash((shape, density)) % 2**32)
    features = rng.random(shape) < density
    features.flat[rng.integers(features.size)] = True
    expected_d, expected_i = brute_force(features)
    d, i = hullkit.distance_transform(features, indices=True)
    assert d.dtype == np.float64 and i.dtype == np.int64 and d.shape == i.shape == shape
    assert_same_bits(d, expected_d)
    np.testing.assert_array_equal(i, expected_i)
    assert_same_bits(hullkit.distance_transform(features), expected_d)


# value, is it a feature (nonzero), why
ELEMENTS = [(np.nan, True, "NaN is nonzero"), (-1.0, True, "negative values are nonzero"),
            (np.inf, True, "infinity"), (-0.0, False, "-0 is zero"), (5e-324, True, "the smallest subnormal")]


@pytest.mark.parametrize("value, feature, why", ELEMENTS)
def test_every_nonzero_element_is_a_feature(value, feature, why):
    image = np.zeros((3, 5))
    image[0, 0] = 1
    image[2, 4] = value
    d = hullkit.distance_transform(image)
    assert (d[2, 4] == 0) == feature


@pytest.mark.parametrize("dtype", [bool, np.uint8, np.int16, np.uint32, np.int64, np.float32, np.float64])
def test_every_dtype_and_layout_gives_the_same_bits(dtype):
    rng = np.random.default_rng(3)
    values = rng.integers(-2, 3, size=(40, 33)) * (rng.random((40, 33)) < 0.1)
    if dtype in (bool, np.uint8, np.uint32):
        values = np.abs(values)
    image = values.astype(dtype)
    expected = hullkit.distance_transform(values != 0, indices=True)
    for other in (image, np.asfortranarray(image), image[::-1][::-1], np.repeat(image, 2, axis=1)[:, ::2],
                  image.tolist()):
        got = hullkit.distance_transform(other, indices=True)
        assert_same_bits(got[0], expected[0])
        np.testing.assert_array_equal(got[1], expected[1])
    # the transposed array is the transposed answer (the indices follow its own C order)
    d_t = hullkit.distance_transform(image.T)
    assert_same_bits(d_t, expected[0].T)


def test_no_feature_empty_and_zero_dimensions():
    d, i = hullkit.distance_transform(np.zeros((3, 4)), indices=True)
    assert np.isinf(d).all() and (i == -1).all()
    for shape in ((0, 5), (5, 0), (0,)):   # no rows along the last axis: nothing to plan
        d, i = hullkit.distance_transform(np.zeros(shape), indices=True)
        assert d.shape == i.shape == shape
    assert hullkit.distance_transform(7.0) == 0.0


@pytest.mark.parametrize("threads", [1, 2, 6, None])
def test_every_thread_count_gives_the_same_bits(threads):
    rng = np.random.default_rng(12)
    image = rng.random((700, 513)) < 0.001
    one = hullkit.distance_transform(image, indices=True, threads=1)
    got = hullkit.distance_transform(image, indices=True, threads=threads)
    assert_same_bits(got[0], one[0])
    np.testing.assert_array_equal(got[1], one[1])


def test_complex_input_is_refused():
    with pytest.raises(hullkit.HullkitTypeError) as caught:
        hullkit.distance_transform(np.ones((2, 2), complex))
    assert caught.value.identifier == "distance_transform:wrongType"


# --- the SciPy drop-in ---------------------------------------------------------

def check_against_scipy(image, **options):
    ours = ndimage.distance_transform_edt(image, return_indices=True, **options)
    theirs = scipy_ndimage.distance_transform_edt(image, return_indices=True, **options)
    assert ours[0].dtype == theirs[0].dtype and ours[1].dtype == theirs[1].dtype
    assert ours[0].shape == theirs[0].shape and ours[1].shape == theirs[1].shape
    assert_same_bits(ours[0], theirs[0])
    image = np.atleast_1d(np.asarray(image))
    if (image == 0).any():
        # a nearest zero element, at the distance SciPy gives
        assert (image[tuple(ours[1])] == 0).all()
        offsets = ours[1] - np.indices(image.shape)
        assert_same_bits(np.sqrt((offsets.astype(float) ** 2).sum(axis=0)), theirs[0])
    else:
        np.testing.assert_array_equal(ours[1], theirs[1])


@pytest.mark.parametrize("shape", [(1,), (40,), (1, 1), (1, 30), (30, 1), (37, 51), (128, 96)])
@pytest.mark.parametrize("density", [0.0, 0.001, 0.1, 0.5, 0.9, 0.999, 1.0])
def test_drop_in_gives_scipys_distances(shape, density):
    rng = np.random.default_rng(abs(hash((shape, density))) % 2**32)
    image = (rng.random(shape) >= density).astype(np.uint8) * rng.integers(1, 9, size=shape, dtype=np.uint8)
    check_against_scipy(image)


@pytest.mark.parametrize("image", [5.0, [], [[np.nan, 0.0], [1.0, -0.0]], np.array([[1 + 1j, 0]]),
                                   np.array([[True, False]]), [[0, 2, 3]]])
def test_drop_in_takes_what_scipy_takes(image):
    check_against_scipy(image)


def test_drop_in_outputs_and_sampling_of_ones():
    image = (np.random.default_rng(1).random((20, 30)) > 0.05).astype(float)
    expected_d, expected_i = scipy_ndimage.distance_transform_edt(image, return_indices=True)
    distances = np.empty((20, 30))
    indices = np.empty((2, 20, 30), dtype=np.int32)
    assert ndimage.distance_transform_edt(image, return_indices=True, distances=distances, indices=indices) is None
    assert_same_bits(distances, expected_d)
    assert ndimage.distance_transform_edt(image, return_distances=False, return_indices=True).shape == (2, 20, 30)
    assert_same_bits(ndimage.distance_transform_edt(image, sampling=1), expected_d)
    assert_same_bits(ndimage.distance_transform_edt(image, sampling=[1, 1.0]), expected_d)


BAD_DROP_IN_CALLS = [
    dict(return_distances=False),
    dict(return_distances=False, distances=np.empty((4, 5))),
    dict(indices=np.empty((2, 4, 5), dtype=np.int32)),
    dict(return_indices=True, indices=np.empty((2, 4, 4), dtype=np.int32)),
    dict(return_indices=True, indices=np.empty((2, 4, 5), dtype=np.int64)),
    dict(distances=np.empty((4, 4))),
    dict(distances=np.empty((4, 5), dtype=np.float32)),
    dict(sampling=[1, 1, 1]),
]


@pytest.mark.parametrize("options", BAD_DROP_IN_CALLS)
def test_drop_in_refuses_what_scipy_refuses_with_its_message(options):
    image = np.ones((4, 5))
    image[0, 0] = 0
    with pytest.raises(RuntimeError) as theirs:
        scipy_ndimage.distance_transform_edt(image, **options)
    with pytest.raises(RuntimeError) as ours:
        ndimage.distance_transform_edt(image, **options)
    assert str(ours.value) == str(theirs.value)
    assert isinstance(ours.value, hullkit.HullkitError)


@pytest.mark.parametrize("read_only", ["distances", "indices", "both"])
def test_drop_in_refuses_read_only_outputs_as_scipy_does_and_writes_none(read_only):
    image = np.ones((4, 5))
    image[0, 0] = 0
    messages = []
    for transform in (scipy_ndimage.distance_transform_edt, ndimage.distance_transform_edt):
        outputs = {"distances": np.full((4, 5), 7.0), "indices": np.full((2, 4, 5), 7, dtype=np.int32)}
        for name in outputs:
            if read_only in (name, "both"):
                outputs[name].setflags(write=False)
        with pytest.raises(ValueError) as caught:
            transform(image, return_indices=True, **outputs)
        messages.append(str(caught.value))
    assert messages[1] == messages[0]
    assert caught.value.identifier == "distance_transform_edt:readOnly"
    assert (outputs["distances"] == 7).all() and (outputs["indices"] == 7).all()


@pytest.mark.parametrize("shape", [(5, 6, 7), (1, 9, 1), (4, 3, 2, 5)])
def test_drop_in_in_any_dimension(shape):
    rng = np.random.default_rng(sum(shape))
    check_against_scipy((rng.random(shape) > 0.1).astype(np.int16))


def brute_force_spaced(image, sampling):
    """Distances to the nearest zero with per-axis steps, in long double."""
    coordinates = np.indices(image.shape).reshape(image.ndim, -1).T.astype(np.longdouble)
    steps = np.asarray(sampling, dtype=np.longdouble)
    zeros = coordinates[np.flatnonzero(image == 0)]
    squared = (((coordinates[:, None, :] - zeros[None, :, :]) * steps) ** 2).sum(axis=2)
    return np.sqrt(squared.min(axis=1)).reshape(image.shape)


@pytest.mark.parametrize("shape, sampling", [((20, 30), [0.5, 2.0]), ((20, 30), [1.1, 0.7]),
                                             ((6, 7, 8), [3.0, 1.0, 0.25]), ((6, 7, 8), [0.3, 1.7, 1e-3]),
                                             ((15, 16), 2.5), ((40,), [-1.5])])
def test_drop_in_sampling(shape, sampling):
    rng = np.random.default_rng(len(shape))
    image = (rng.random(shape) > 0.08).astype(float)
    image.flat[0] = 0
    ours, indices = ndimage.distance_transform_edt(image, sampling=sampling, return_indices=True)
    # SciPy's search goes wrong with negative steps; its answer for their magnitudes is the right one
    theirs = scipy_ndimage.distance_transform_edt(image, sampling=np.abs(sampling))
    exact = brute_force_spaced(image, np.broadcast_to(sampling, (len(shape),)))
    # within 2 units of the last place of the exact distance, as SciPy's own
    np.testing.assert_allclose(ours, exact.astype(float), rtol=4.5e-16, atol=0)
    np.testing.assert_allclose(theirs, exact.astype(float), rtol=4.5e-16, atol=0)
    assert (image[tuple(indices)] == 0).all()
    if np.all(np.abs(np.broadcast_to(sampling, (len(shape),))) % 0.25 == 0):
        assert_same_bits(ours, theirs)   # steps of quarters: every product and sum exact


def test_drop_in_refuses_sampling_it_cannot_compute():
    with pytest.raises(hullkit.HullkitValueError) as caught:
        ndimage.distance_transform_edt(np.ones((3, 3)), sampling=[1, 0])
    assert caught.value.identifier == "distance_transform_edt:notSupported"
