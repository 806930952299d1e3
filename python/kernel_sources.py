"""Prints the C++ sources the extension compiles besides its own, one a
line, relative to the top of the source tree: every .cpp file under
geometry/ and imaging/, and the thread loop of host/ with its pool."""

import pathlib

top = pathlib.Path(__file__).resolve().parent.parent
sources = sorted(p for folder in ("geometry", "imaging") for p in (top / folder).rglob("*.cpp"))
sources += [top / "host" / "parallel_for.cpp", top / "host" / "worker_pool.cpp"]
for path in sources:
    print(path.relative_to(top).as_posix())
