# The compiled functions behind the package's own; every argument
# positional, checked by the extension.
from typing import Any, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

def capsule_distance(
    c1: Any, c2: Any, r1: Any, r2: Any, points: Any, threads: Optional[int]
) -> npt.NDArray[np.float64]: ...
def capsule_snap(
    points: Any, c1: Any, c2: Any, r1: Any, r2: Any, threads: Optional[int]
) -> Tuple[
    npt.NDArray[np.float64], npt.NDArray[np.float64], npt.NDArray[np.int8], npt.NDArray[np.bool_]
]: ...
def slab_faces(centres: Any, radii: Any, threads: Optional[int]) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...
def slab_distance(
    centres: Any, radii: Any, points: Any, faces: Any, threads: Optional[int]
) -> npt.NDArray[np.float64]: ...
def triangle_closest(
    points: Any, a: Any, b: Any, c: Any, threads: Optional[int]
) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.int8]]: ...

ModelArrays = Tuple[
    npt.NDArray[np.float64], npt.NDArray[np.float64], npt.NDArray[np.int64], npt.NDArray[np.int64]
]

class PreparedModel:
    part_count: int
    def __init__(self, centres: Any, radii: Any, capsules: Any, slabs: Any) -> None: ...
    def distance(self, points: Any, threads: Optional[int]) -> npt.NDArray[np.float64]: ...
    def snap(self, points: Any, threads: Optional[int]) -> Tuple[Any, ...]: ...
    def state(self) -> ModelArrays: ...
    def jacobian(self, points: Any, threads: Optional[int]) -> Tuple[Any, Any, Any, int, int]: ...

def distance_transform(
    features: Any, indices: bool, threads: Optional[int]
) -> Tuple[npt.NDArray[np.float64], Any, bool]: ...
def distance_transform_edt(
    input: Any, indices: bool, sampling: Optional[List[float]], threads: Optional[int]
) -> Tuple[npt.NDArray[np.float64], Any, bool]: ...
