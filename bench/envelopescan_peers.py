"""Peers of envelopescan in a fresh process per figure, and a sanity check.

usage: envelopescan_peers.py scipy|opencv1|opencv side density repeats
       (opencv1: cv2.setNumThreads(1); opencv: all the threads OpenCV takes)
       envelopescan_peers.py check image.txt distance.txt
Prints: tool side density ns_per_pixel extra_bytes_per_pixel (peak
resident size during the calls minus the resident size before them,
minus the bytes of the outputs).
"""
import sys

import numpy as np

from timed_with_memory import timed_with_memory


def image(side, density):
    # the same pixels as Octave's rand("seed", 1) is not needed: densities
    # and sizes are what the figures depend on
    rng = np.random.default_rng(1)
    if density == 0:
        bw = np.zeros((side, side), dtype=bool)
        bw[side // 3, side // 2] = True
    else:
        bw = rng.random((side, side)) < density
    return bw


def main():
    if sys.argv[1] == "check":
        img = np.loadtxt(sys.argv[2], ndmin=2)
        ours = np.loadtxt(sys.argv[3], ndmin=2)
        from scipy import ndimage
        import cv2
        feature = ~(0.5 > img)
        d_scipy = ndimage.distance_transform_edt(~feature)
        d_cv = cv2.distanceTransform((~feature).astype(np.uint8), cv2.DIST_L2, cv2.DIST_MASK_PRECISE)
        print("sanity: max |ours - scipy| = %g, max |ours - opencv| = %g (float32)"
              % (np.abs(ours - d_scipy).max(), np.abs(ours - d_cv).max()))
        return
    tool, side, density, repeats = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    bw = image(side, density)
    if tool == "scipy":
        from scipy import ndimage
        background = ~bw
        run = lambda: ndimage.distance_transform_edt(background, return_indices=True)
    else:
        import cv2
        cv2.setNumThreads(1 if tool == "opencv1" else -1)
        background = (~bw).astype(np.uint8)
        run = lambda: (cv2.distanceTransform(background, cv2.DIST_L2, cv2.DIST_MASK_PRECISE),)
    best, extra = timed_with_memory(run, repeats)
    print("%s %d %g %.3f %.3f" % (tool, side, density, best / side**2 * 1e9, extra / side**2))


main()
