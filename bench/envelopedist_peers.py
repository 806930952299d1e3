"""SciPy's Euclidean distance transform with indices on a random volume, in
a fresh process per figure, on one thread.

usage: envelopedist_peers.py side density repeats  (a side^3 volume)
Prints: scipy SIDExSIDExSIDE density ns_per_element extra_bytes_per_element
(peak resident size during the calls minus the resident size before them,
minus the bytes of the outputs).
"""
import sys

import numpy as np
from scipy import ndimage

from timed_with_memory import timed_with_memory


def main():
    side, density, repeats = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    rng = np.random.default_rng(1)
    background = ~(rng.random((side, side, side), dtype=np.float32) < density)
    best, extra = timed_with_memory(
        lambda: ndimage.distance_transform_edt(background, return_indices=True), repeats)
    n = background.size
    print("scipy %dx%dx%d %g %.3f %.3f" % (side, side, side, density, best / n * 1e9, extra / n))


if __name__ == "__main__":
    main()
