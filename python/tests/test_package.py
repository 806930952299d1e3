"""The installed package: where it is imported from, its documentation's
examples, its type stubs and the flags its extension was compiled with."""

import doctest
import json
import os
import pathlib
import shlex
import subprocess
import sys

import pytest

import hullkit

SOURCE_TREE = os.environ.get("HULLKIT_SOURCE_TREE")
BUILD_DIR = os.environ.get("HULLKIT_PYTHON_BUILD_DIR")


@pytest.mark.installed
def test_the_installed_package_is_tested():
    location = pathlib.Path(hullkit.__file__).resolve()
    assert "site-packages" in location.parts
    if SOURCE_TREE:
        assert not location.is_relative_to(pathlib.Path(SOURCE_TREE).resolve() / "python")


def public_objects():
    for name in hullkit.__all__:
        value = getattr(hullkit, name)
        yield name, value
        for member_name, member in vars(value).items() if isinstance(value, type) else ():
            if not member_name.startswith("_") and callable(member):
                yield f"{name}.{member_name}", member


@pytest.mark.parametrize("name, value", list(public_objects()), ids=lambda v: v if isinstance(v, str) else "")
def test_every_public_name_is_documented_and_its_examples_run(name, value):
    doc = value.__doc__
    assert doc and doc.strip(), f"{name} has no docstring"
    tests = doctest.DocTestFinder(recurse=False).find(value, name, globs={})
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    for test in tests:
        runner.run(test)
    assert runner.failures == 0, f"examples of {name} failed"
    if callable(value) and not isinstance(value, type) and not name.startswith("Hullkit"):
        assert sum(len(t.examples) for t in tests) > 0, f"{name} has no example"


def run_mypy(tmp_path, usage_text):
    usage = tmp_path / "usage.py"
    usage.write_text("import numpy as np\nimport numpy.typing as npt\nimport hullkit\n" + usage_text)
    package = pathlib.Path(hullkit.__file__).parent
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
         str(usage), str(package)],
        capture_output=True, text=True, cwd=package.parent)


def test_the_stubs_and_the_annotations_pass_mypy(tmp_path):
    result = run_mypy(tmp_path, (
        "d: npt.NDArray[np.float64] = hullkit.capsule_distance([0, 0, 0], [1, 0, 0], 1.0, 0.5, np.zeros((4, 3)))\n"
        "snap = hullkit.capsule_snap(np.zeros((4, 3)), [0, 0, 0], [1, 0, 0], 1.0, 0.5, threads=2)\n"
        "q: npt.NDArray[np.float64] = snap.q\n"
        "inside: npt.NDArray[np.bool_] = snap.inside\n"))
    assert result.returncode == 0, result.stdout + result.stderr
    # the types are really read: a misuse is caught
    wrong = run_mypy(tmp_path, "text: str = hullkit.capsule_distance([0], [1], 1, 0.5, [[2]], threads='2')\n")
    assert wrong.returncode == 1 and "usage.py:4" in wrong.stdout, wrong.stdout


@pytest.mark.installed
@pytest.mark.skipif(not (BUILD_DIR and SOURCE_TREE), reason="needs the build folder and the source tree")
def test_the_extension_is_compiled_with_the_flags_of_every_build():
    flags = {}
    for line in (pathlib.Path(SOURCE_TREE) / "cmake" / "compile_flags.mk").read_text().splitlines():
        if line.startswith("HULLKIT_") and "=" in line:
            name, value = line.split("=", 1)
            flags[name.strip()] = value.split()
    batch = {pathlib.Path(SOURCE_TREE, p).resolve() for p in flags["HULLKIT_BATCH_SOURCES"]}
    commands = json.loads((pathlib.Path(BUILD_DIR) / "compile_commands.json").read_text())
    assert commands
    for entry in commands:
        words = shlex.split(entry["command"])
        source = (pathlib.Path(entry["directory"]) / entry["file"]).resolve()
        optimisation = [w for w in words if w.startswith("-O")]
        assert optimisation[-1] == "-O3", (source, optimisation)
        assert f"-std=c++{flags['HULLKIT_CXX_STANDARD'][0]}" in words, source
        for flag in flags["HULLKIT_RESULT_FLAGS"]:
            assert flag in words, (source, flag)
        if source in batch:
            assert all(flag in words for flag in flags["HULLKIT_BATCH_FLAGS"]), source
    assert batch <= {(pathlib.Path(e["directory"]) / e["file"]).resolve() for e in commands}
