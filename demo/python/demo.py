"""hullkit from Python: a few calls on small examples, their results
printed, and one picture written into the folder given (default: the
current folder).

usage: python demo.py [OUT_DIR]
"""

import os
import sys

import numpy as np

import hullkit
from hullkit.models import depth_frame, hand_model


def show_capsule():
    print("capsule_snap: capsule of the spheres (0,0,0) r=2 and (4,0,0) r=1")
    points = np.array([[2, 5, 0], [2, 0.5, 0], [0.5, 6, 0], [6, 1, 0], [-3, 0, 4]], dtype=float)
    snap = hullkit.capsule_snap(points, [0, 0, 0], [4, 0, 0], 2, 1)
    names = {0: "cap 0", 1: "cap 1", 2: "side"}
    print("  %-16s %-7s %-26s %s" % ("point", "feature", "surface point q", "inside"))
    for p, q, feature, inside in zip(points, snap.q, snap.feature, snap.inside):
        print("  %-16s %-7s %-26s %s" % (np.array2string(p, precision=2),
                                         names[int(feature)],
                                         np.array2string(q, precision=4), bool(inside)))
    distance = hullkit.capsule_distance([0, 0, 0], [4, 0, 0], 2, 1, points)
    print("  signed distances:", np.array2string(distance, precision=4))
    print()


def show_model(hand, model):
    print("SphereModel: the example hand (%d spheres, %d capsules, %d slabs)"
          % (len(hand.centres), len(hand.capsules), len(hand.slabs)))
    points = np.array([[-6, -5, 0], [7, -4, 0], [8, 5, 0], [0, -16, 0], [-2, 12, 0],
                       [2.5, -1, 0]], dtype=float)
    snap = model.snap(points)
    print("  %-18s %9s %5s %-28s %s" % ("point", "distance", "part", "closest point q",
                                         "spheres of the feature"))
    for j, p in enumerate(points):
        spheres = [int(k) for k in snap.feature[j] if k >= 0]
        print("  %-18s %9.4f %5d %-28s %s" % (np.array2string(p, precision=1), snap.distance[j],
                                              snap.part[j], np.array2string(snap.q[j], precision=4),
                                              spheres))
    print()
    return points, snap


def show_frame(hand, model):
    frame = depth_frame(hand, pixels=96)
    snap = model.snap(frame)
    print("depth_frame: %d points of a synthetic 96 x 96 depth frame of the hand (noise 0.05)"
          % len(frame))
    print("  |distance| to the model: mean %.4f, largest %.4f; %d points inside"
          % (np.abs(snap.distance).mean(), np.abs(snap.distance).max(),
             int((snap.distance < 0).sum())))
    print()
    return frame


def show_transform():
    print("distance_transform: a 3 x 4 image with feature pixels at (0, 0) and (2, 3)")
    image = np.zeros((3, 4))
    image[0, 0] = image[2, 3] = 1
    distance, nearest = hullkit.distance_transform(image, indices=True)
    print("  distances")
    for row in distance:
        print("    " + " ".join("%7.4f" % value for value in row))
    print("  C-order linear index (row * 4 + column) of the nearest feature pixel")
    for row in nearest:
        print("    " + " ".join("%7d" % value for value in row))
    print()


def show_dask(hand, model, frame):
    import dask
    import dask.array as da
    import hullkit.dask

    points = da.from_array(frame, chunks=(len(frame) // 4 + 1, 3))
    lazy = hullkit.dask.model_snap(model, points)
    computed, = dask.compute(lazy, scheduler="threads")
    same = all(np.array_equal(getattr(computed, f), getattr(model.snap(frame), f), equal_nan=True)
               for f in computed._fields)
    print("hullkit.dask.model_snap: the frame in %d chunks, computed by Dask's threads: %s the "
          "in-process results" % (points.numblocks[0], "the same as" if same else "NOT"))
    stack = da.from_array(np.stack([np.eye(64, k=k) for k in range(-6, 6, 2)]), chunks=(2, 64, 64))
    distances = hullkit.dask.distance_transform(stack).compute(scheduler="threads")
    print("hullkit.dask.distance_transform: %d frames of 64 x 64 in %d chunks, largest distance %.4f"
          % (len(stack), stack.numblocks[0], distances.max()))
    print()


def picture(hand, model, points, snap, frame, out_dir):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    x = np.linspace(-7, 9, 321)
    y = np.linspace(-17, 16, 561)
    X, Y = np.meshgrid(x, y)
    plane = np.stack([X.ravel(), Y.ravel(), np.zeros(X.size)], axis=1)
    D = model.distance(plane).reshape(X.shape)
    figure, (left, right) = plt.subplots(1, 2, figsize=(12, 9.5))
    limit = 2.5
    image = left.imshow(np.clip(D, -limit, limit), extent=(x[0], x[-1], y[0], y[-1]),
                        origin="lower", cmap="RdBu_r", vmin=-limit, vmax=limit)
    left.contour(X, Y, D, levels=[0], colors="k", linewidths=1.5)
    for p, q in zip(points, snap.q):
        left.plot([p[0], q[0]], [p[1], q[1]], "w-", linewidth=2)
    left.plot(points[:, 0], points[:, 1], "o", color="k", markeredgecolor="w", markersize=7)
    left.plot(snap.q[:, 0], snap.q[:, 1], "s", color="w", markersize=6)
    left.set_title("model.distance in the plane z = 0 (black: the surface);\n"
                   "points (dots) joined to model.snap's closest points (squares)")
    left.set_xlabel("x (cm)")
    left.set_ylabel("y (cm)")
    figure.colorbar(image, ax=left, shrink=0.6, label="signed distance (cm), clipped at 2.5")

    d = model.distance(frame)
    scatter = right.scatter(frame[:, 0], frame[:, 1], c=d, s=6, cmap="RdBu_r", vmin=-0.15,
                            vmax=0.15)
    right.set_facecolor("0.8")
    right.set_aspect("equal")
    right.set_xlim(x[0], x[-1])
    right.set_ylim(y[0], y[-1])
    right.set_title("depth frame of the hand seen from +z (%d points),\n"
                    "coloured by the signed distance of each point to the model" % len(frame))
    right.set_xlabel("x (cm)")
    figure.colorbar(scatter, ax=right, shrink=0.6, label="signed distance (cm): the noise")
    figure.tight_layout()
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "python_model.png")
    figure.savefig(path, dpi=80)
    plt.close(figure)
    return path


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    print("hullkit %s from Python\n" % hullkit.__version__)
    show_capsule()
    hand = hand_model()
    model = hullkit.SphereModel(*hand)
    points, snap = show_model(hand, model)
    frame = show_frame(hand, model)
    show_transform()
    show_dask(hand, model, frame)
    print("picture:\n  " + picture(hand, model, points, snap, frame, out_dir))


if __name__ == "__main__":
    main()
