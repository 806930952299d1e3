"""The errors hullkit raises for a refused call.

Every refused call raises a subclass of :class:`HullkitError` that is also
the built-in error Python users expect (:class:`TypeError` for an argument
of the wrong kind, :class:`ValueError` for one of the wrong shape or value),
with a stable :attr:`~HullkitError.identifier` such as
``"capsule_distance:wrongShape"`` that scripts can match.
"""

from __future__ import annotations

__all__ = ["HullkitError", "HullkitTypeError", "HullkitValueError", "HullkitRuntimeError"]


class HullkitError(Exception):
    """A call hullkit refused, before it did any work.

    ``identifier`` is ``"<function>:<reason>"``; the common reasons
    are ``wrongType`` (not a real numeric array), ``wrongShape``,
    ``wrongThreads`` (the ``threads`` keyword) and ``badValue`` (a value
    outside what the function accepts); some functions have their own,
    named in their docstrings (``SphereModel:degenerateSlab``,
    ``distance_transform_edt:readOnly``, ...).

    >>> import hullkit
    >>> try:
    ...     hullkit.capsule_distance([0, 0, 0], [1, 0, 0], 1, 0.5, [[0, 0]])
    ... except hullkit.HullkitError as error:
    ...     print(error.identifier)
    capsule_distance:wrongShape
    """

    def __init__(self, message: str, identifier: str) -> None:
        super().__init__(message, identifier)
        self.identifier = identifier

    def __str__(self) -> str:
        return str(self.args[0])


class HullkitTypeError(HullkitError, TypeError):
    """An argument of the wrong kind (also a :class:`TypeError`)."""


class HullkitValueError(HullkitError, ValueError):
    """An argument of the wrong shape or value (also a :class:`ValueError`)."""


class HullkitRuntimeError(HullkitError, RuntimeError):
    """A call refused where SciPy's function of the same name raises
    :class:`RuntimeError` (also a :class:`RuntimeError`)."""
