"""hullkit: exact queries on shapes built from spheres, and exact distance
transforms, for NumPy.

Points are the rows of (n, d) arrays; numbers (parts, spheres, indices)
count from 0. Every function takes many points in one call, splits them
across threads (the ``threads`` keyword; None follows
``HULLKIT_NUM_THREADS``), releases the GIL while it works and answers
Ctrl-C. A refused call raises a :class:`HullkitError`.
"""

from ._errors import HullkitError, HullkitRuntimeError, HullkitTypeError, HullkitValueError
from ._capsule import CapsuleSnap, capsule_distance, capsule_snap
from ._slab import SlabFaces, slab_distance, slab_faces
from ._triangle import TriangleClosest, triangle_closest
from ._model import ModelSnap, SphereModel
from ._transform import distance_transform
from . import ndimage

__all__ = [
    "HullkitError",
    "HullkitTypeError",
    "HullkitValueError",
    "HullkitRuntimeError",
    "CapsuleSnap",
    "capsule_distance",
    "capsule_snap",
    "SlabFaces",
    "slab_faces",
    "slab_distance",
    "TriangleClosest",
    "triangle_closest",
    "ModelSnap",
    "SphereModel",
    "distance_transform",
]
__version__ = "0.1.0"
