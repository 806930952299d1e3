"""hullkit's Python package against its peers, side by side in one process.

usage: bench_python.py [--quick]   (--quick: small sizes, for a smoke run)

Every figure is the best of a few runs; every ratio is the peer's time over
ours on the same thread count (x > 1: we are faster), measured in this
process one after the other. B/px and B/pt: the peak resident size of one
call beyond the resident size before it and the bytes of its outputs, per
pixel or point (the peak counter is reset before each call). The kernel
keeps its resident-size counters per CPU and may lag by 32 pages on each:
the figures are exact to that many bytes over the call's elements, which
each table states.
"""

import gc
import os
import sys
import time

import numpy as np

import hullkit
from hullkit.models import depth_frame, hand_model

CPUS = len(os.sched_getaffinity(0))
THREADS = sorted({1, CPUS})


def best_time(run, repeats):
    best = float("inf")
    for _ in range(repeats):
        gc.collect()
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def status_bytes(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1]) * 1024
    raise RuntimeError(field + " not in /proc/self/status")


def output_bytes(result):
    if isinstance(result, np.ndarray):
        return result.nbytes
    if isinstance(result, tuple):
        return sum(output_bytes(item) for item in result)
    return 0


def extra_bytes(run, elements):
    """Peak resident bytes of one call beyond its outputs, per element."""
    gc.collect()
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # the peak resident size restarts from the current one
    before = status_bytes("VmRSS:")
    result = run()
    peak = status_bytes("VmHWM:")
    return (peak - before - output_bytes(result)) / elements


def counter_slack_bytes():
    """How far the kernel's resident-size counters may lag: 32 pages per CPU."""
    return 32 * os.sysconf("SC_PAGE_SIZE") * (os.cpu_count() or 1)


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def random_image(side, density, seed=1):
    return np.random.default_rng(seed).random((side, side)) < density


def bench_transform(sides, repeats):
    from scipy import ndimage
    import cv2

    print("### distance_transform against SciPy and OpenCV")
    print()
    print("ns per pixel; a random image with 1%% feature pixels. ours+i: "
          "hullkit.distance_transform(bw, indices=True); scipy+i: "
          "ndimage.distance_transform_edt(~bw, return_indices=True) (one thread whatever T); ours: "
          "distances only; opencv: cv2.distanceTransform(DIST_L2, DIST_MASK_PRECISE) on T threads "
          "(cv2.setNumThreads), float32 distances. x: peer time / ours at T threads. "
          "B/px exact to %s."
          % " and ".join("%.2f B/px at %d^2" % (counter_slack_bytes() / side ** 2, side)
                         for side in sides))
    print()
    rows = []
    for side in sides:
        bw = random_image(side, 0.01)
        background = ~bw
        background_u8 = background.astype(np.uint8)
        pixels = side * side
        scipy_runs = max(1, repeats // 2) if side >= 4096 else repeats

        def scipy_run():
            return ndimage.distance_transform_edt(background, return_indices=True)

        scipy_time = best_time(scipy_run, scipy_runs)
        scipy_bytes = extra_bytes(scipy_run, pixels)
        check = hullkit.distance_transform(bw)
        same = bool(np.array_equal(check, scipy_run()[0]))
        for threads in THREADS:
            def ours_indices():
                return hullkit.distance_transform(bw, indices=True, threads=threads)

            def ours_distances():
                return hullkit.distance_transform(bw, threads=threads)

            def opencv_run():
                return cv2.distanceTransform(background_u8, cv2.DIST_L2, cv2.DIST_MASK_PRECISE)

            cv2.setNumThreads(threads)
            t_indices = best_time(ours_indices, repeats)
            t_distances = best_time(ours_distances, repeats)
            t_opencv = best_time(opencv_run, repeats)
            rows.append([
                str(side), str(threads),
                "%.2f" % (t_indices / pixels * 1e9), "%.1f" % (scipy_time / pixels * 1e9),
                "%.1fx" % (scipy_time / t_indices),
                "%.2f" % (t_distances / pixels * 1e9), "%.2f" % (t_opencv / pixels * 1e9),
                "%.2fx" % (t_opencv / t_distances),
                "%.2f" % extra_bytes(ours_indices, pixels), "%.2f" % extra_bytes(ours_distances, pixels),
                "%.2f" % scipy_bytes, "%.2f" % extra_bytes(opencv_run, pixels),
                "yes" if same else "NO"])
        cv2.setNumThreads(-1)
    table(["side", "T", "ours+i", "scipy+i", "scipy+i x", "ours", "opencv", "opencv x",
           "ours+i B/px", "ours B/px", "scipy+i B/px", "opencv B/px", "= scipy"], rows)


def loop_over_parts(centres, radii, capsules, slabs, points, threads):
    """Signed distance and part of each point: one hullkit batch call per part."""
    distance = np.full(len(points), np.inf)
    part = np.zeros(len(points), dtype=np.intp)
    number = 0
    for a, b in capsules:
        d = hullkit.capsule_distance(centres[a], centres[b], radii[a], radii[b], points,
                                     threads=threads)
        nearer = d < distance
        distance[nearer], part[nearer] = d[nearer], number
        number += 1
    for corners in slabs:
        d = hullkit.slab_distance(centres[corners], radii[corners], points, threads=threads)
        nearer = d < distance
        distance[nearer], part[nearer] = d[nearer], number
        number += 1
    return distance, part


def capsule_numpy(c1, c2, r1, r2, points):
    """Signed distances to the hull of two balls, as a NumPy user writes
    them: the region rules of the cone tangent to both, over all points."""
    if r2 > r1:
        c1, c2, r1, r2 = c2, c1, r2, r1
    e = c2 - c1
    ee = e @ e
    length = np.sqrt(ee)
    t = (points - c1) @ e / ee
    foot = c1 + t[:, None] * e
    delta = r1 - r2
    k = np.sqrt(ee - delta ** 2)
    h = np.linalg.norm(points - foot, axis=1)
    v = h * delta / k
    c1f = np.linalg.norm(foot - c1, axis=1)
    fc2 = np.linalg.norm(foot - c2, axis=1)
    first = (t <= 0) | ((t > 0) & (t < 1) & (v > c1f)) | ((t >= 1) & (v > c1f))
    second = (t >= 1) & (fc2 > v) & ~first
    skeleton = foot - np.outer(v / length, e)
    rho = np.linalg.norm(c2 - skeleton, axis=1) * delta / length + r2
    skeleton[first], rho[first] = c1, r1
    skeleton[second], rho[second] = c2, r2
    a = np.linalg.norm(points - skeleton, axis=1)
    return np.where(a == 0, -rho, a - rho)


def slab_numpy(c, r, normals, points):
    """Signed distances to the hull of three balls, as a NumPy user writes
    them: max over directions u of p.u - max_i (c_i.u + r_i), at the
    directions where it can peak (the tangent planes' normals, from each
    centre, and each pair's best direction)."""
    def gap(u):
        support = np.max(u @ c.T + r, axis=1)
        return np.einsum("ij,ij->i", points, u) - support

    d = np.full(len(points), -np.inf)
    for normal in normals:
        d = np.maximum(d, gap(np.broadcast_to(normal, points.shape)))
    for i in range(3):
        offset = points - c[i]
        d = np.maximum(d, gap(offset / np.linalg.norm(offset, axis=1)[:, None]))
    for i, j in ((0, 1), (1, 2), (0, 2)):
        length = np.linalg.norm(c[i] - c[j])
        e = (c[i] - c[j]) / length
        gamma = (r[j] - r[i]) / length
        offset = points - c[i]
        w = offset - np.outer(offset @ e, e)
        w /= np.linalg.norm(w, axis=1)[:, None]
        d = np.maximum(d, gap(gamma * e + np.sqrt(1 - gamma ** 2) * w))
    return d


def numpy_loop(hand, normals, points):
    """Signed distance and part of each point: a NumPy computation per part."""
    distance = np.full(len(points), np.inf)
    part = np.zeros(len(points), dtype=np.intp)
    number = 0
    for a, b in hand.capsules:
        d = capsule_numpy(hand.centres[a], hand.centres[b], hand.radii[a], hand.radii[b], points)
        nearer = d < distance
        distance[nearer], part[nearer] = d[nearer], number
        number += 1
    for corners, normal in zip(hand.slabs, normals):
        d = slab_numpy(hand.centres[corners], hand.radii[corners], normal, points)
        nearer = d < distance
        distance[nearer], part[nearer] = d[nearer], number
        number += 1
    return distance, part


def bench_model(pixels, repeats, cloud_points):
    print("### SphereModel.snap against loops over the parts")
    print()
    hand = hand_model()
    model = hullkit.SphereModel(*hand)
    points = depth_frame(hand, pixels=pixels)
    n = len(points)
    # the tangent planes' outward normals of every slab, from its faces
    normals = []
    for corners in hand.slabs:
        faces = hullkit.slab_faces(hand.centres[corners], hand.radii[corners])
        normals.append([(face[0] - hand.centres[corners[0]]) / hand.radii[corners[0]]
                        for face in faces])
    print("ns per point; the hand model (%d parts), its depth frame of %d points. snap: "
          "model.snap(points) (every output); distance: model.distance(points). NumPy loop: for "
          "each part its signed distance over all points in NumPy (the region rules of a "
          "capsule, the support function of a slab's three balls) and the smallest kept "
          "(distances and parts only, one thread whatever T); hullkit loop: the same with one "
          "hullkit.capsule_distance or slab_distance call per part on T threads. x: loop time "
          "/ ours. d vs: the largest difference of model.distance from each loop's."
          % (len(hand.capsules) + len(hand.slabs), n))
    print()
    # memory on a cloud large enough for the counters' slack: the frame
    # repeated, each copy moved by its own noise
    copies = max(1, cloud_points // n)
    rng = np.random.default_rng(5)
    cloud = np.repeat(points, copies, axis=0) + rng.normal(scale=0.05, size=(copies * n, 3))
    print("B/pt measured on %d points (the frame repeated with noise), exact to %.2f B/pt."
          % (len(cloud), counter_slack_bytes() / len(cloud)))
    print()
    t_numpy = best_time(lambda: numpy_loop(hand, normals, points), max(1, repeats // 3))
    rows = []
    for threads in THREADS:
        def snap():
            return model.snap(points, threads=threads)

        def distance():
            return model.distance(points, threads=threads)

        def loop():
            return loop_over_parts(hand.centres, hand.radii, hand.capsules, hand.slabs, points,
                                   threads)

        t_snap, t_distance, t_loop = (best_time(snap, repeats), best_time(distance, repeats),
                                      best_time(loop, repeats))
        d = distance()
        memory = [extra_bytes(lambda: model.snap(cloud, threads=threads), len(cloud)),
                  extra_bytes(lambda: model.distance(cloud, threads=threads), len(cloud))]
        rows.append([str(threads), "%.1f" % (t_snap / n * 1e9), "%.1f" % (t_distance / n * 1e9),
                     "%.0f" % (t_numpy / n * 1e9), "%.0fx" % (t_numpy / t_snap),
                     "%.0fx" % (t_numpy / t_distance),
                     "%.1f" % (t_loop / n * 1e9), "%.1fx" % (t_loop / t_snap),
                     "%.1fx" % (t_loop / t_distance),
                     "%.2g" % np.abs(numpy_loop(hand, normals, points)[0] - d).max(),
                     "%.2g" % np.abs(loop()[0] - d).max(),
                     "%.2f" % memory[0], "%.2f" % memory[1]])
    table(["T", "snap", "distance", "NumPy loop", "NumPy / snap", "NumPy / distance",
           "hullkit loop", "hullkit / snap", "hullkit / distance", "d vs NumPy",
           "d vs hullkit", "snap B/pt", "distance B/pt"], rows)


def bench_call(calls):
    import noop_peer

    print("### Small calls against a pybind11 function that does nothing")
    print()
    print("ns per call, best of 5 runs of %d calls; each no-op takes the same arguments as its call "
          "(a (1, 3) float64 point, (3,) centres, float radii, the (3, 3) centres and (3,) radii of "
          "a Slab, its faces as slab_faces returns them). x: ours / no-op." % calls)
    print()
    point = np.array([[1.0, 2.0, 0.5]])
    c1, c2 = np.array([0.0, 0.0, 0.0]), np.array([4.0, 0.0, 0.0])
    centres = np.array([[0.0, 0.0, 0.0], [4.0, 0.0, 0.0], [0.0, 4.0, 0.0]])
    radii = np.array([1.0, 1.5, 1.25])
    faces = hullkit.slab_faces(centres, radii)
    small_calls = [
        ("capsule_snap", (point, c1, c2, 2.0, 1.0)),
        ("capsule_distance", (c1, c2, 2.0, 1.0, point)),
        ("slab_distance", (centres, radii, point, faces)),
        ("triangle_closest", (point, centres[0], centres[1], centres[2])),
    ]
    rows = []
    for name, arguments in small_calls:
        for threads in ["not given", None] + THREADS if name == "capsule_snap" else ["not given"]:
            keywords = {} if threads == "not given" else {"threads": threads}
            ours_call, noop_call = getattr(hullkit, name), getattr(noop_peer, name)

            def ours():
                for _ in range(calls):
                    ours_call(*arguments, **keywords)

            def noop():
                for _ in range(calls):
                    noop_call(*arguments, **keywords)

            t_ours, t_noop = best_time(ours, 5), best_time(noop, 5)
            rows.append([name, str(threads), "%.0f" % (t_ours / calls * 1e9),
                         "%.0f" % (t_noop / calls * 1e9), "%.1fx" % (t_ours / t_noop)])
    table(["call", "threads=", "ours", "no-op", "x"], rows)


def main():
    quick = "--quick" in sys.argv[1:]
    print("- Python %s, NumPy %s; %d CPUs; T: threads (1 and all); load before: %s"
          % (sys.version.split()[0], np.__version__, CPUS,
             " ".join("%.2f" % x for x in os.getloadavg())))
    print()
    bench_transform([256, 512] if quick else [2048, 8192], 2 if quick else 5)
    bench_model(64 if quick else 360, 2 if quick else 7, 10 ** 5 if quick else 4 * 10 ** 6)
    bench_call(1000 if quick else 100000)
    print("- load after: %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
