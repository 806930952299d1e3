"""SciPy's Euclidean distance transform with indices on a random volume, in
a fresh process per figure, on one thread.

usage: envelopedist_peers.py side density repeats  (a side^3 volume)
Prints: scipy SIDExSIDExSIDE density ns_per_element extra_bytes_per_element
(peak resident size during the calls minus the resident size before them,
minus the bytes of the outputs).
"""
import sys
import time

import numpy as np
from scipy import ndimage


def status_kib(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return -1


def reset_peak():
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


def main():
    side, density, repeats = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    rng = np.random.default_rng(1)
    background = ~(rng.random((side, side, side), dtype=np.float32) < density)
    best = float("inf")
    rss = status_kib("VmRSS:")
    reset_peak()
    out = None
    for _ in range(repeats):
        out = None
        t = time.perf_counter()
        out = ndimage.distance_transform_edt(background, return_indices=True)
        best = min(best, time.perf_counter() - t)
    peak = status_kib("VmHWM:")
    n = background.size
    out_bytes = sum(a.nbytes for a in out)
    print("scipy %dx%dx%d %g %.3f %.3f" % (side, side, side, density, best / n * 1e9,
                                          ((peak - rss) * 1024 - out_bytes) / n))


if __name__ == "__main__":
    main()
