"""Shared helpers of the package's tests, which run on the installed package."""

import numpy as np


def pytest_configure(config):
    config.addinivalue_line("markers", "memory: measures the process's memory (not under sanitizers)")
    config.addinivalue_line("markers", "installed: checks the pip-installed copy itself")


def bits(array):
    """The float64 bits of an array, for comparisons that tell -0 from +0 and NaN from NaN."""
    return np.ascontiguousarray(array, dtype=np.float64).view(np.uint64)


def assert_same_bits(actual, expected):
    actual = np.asarray(actual)
    expected = np.asarray(expected)
    assert actual.shape == expected.shape, (actual.shape, expected.shape)
    np.testing.assert_array_equal(bits(actual), bits(expected))


def layouts(points):
    """The same float64 points in other memory layouts and dtypes that hold them exactly:
    each must give the bits of the C-ordered float64 array."""
    points = np.ascontiguousarray(points, dtype=np.float64)
    wide = np.zeros((points.shape[0], 2 * points.shape[1]))
    wide[:, ::2] = points
    unaligned = np.frombuffer(b"\0" + points.tobytes(), dtype=np.float64, offset=1).reshape(points.shape)
    return {
        "fortran": np.asfortranarray(points),
        "column strided": wide[:, ::2],
        "row strided": np.repeat(points, 2, axis=0)[::2],
        "reversed": points[::-1][::-1],
        "unaligned": unaligned,
        "big endian": points.astype(">f8"),
        "list": points.tolist(),
    }
