"""How calls behave in a running interpreter: Ctrl-C, the GIL, fork, leaks
and memory."""

import gc
import os
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import hullkit
from hullkit.models import hand_model


def run_python(code, timeout=120):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                            timeout=timeout)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


# Calls of a second or more on two threads: a large model and as many
# points as a second takes here, measured (the kernels keep getting faster).
LONG_CALL_SETUP = """
    import os, signal, sys, threading, time
    import numpy as np
    import hullkit
    from hullkit.models import hand_model
    # Python leaves SIGINT ignored when it starts ignored (a runner started as
    # a background job of a script): Ctrl-C must raise as in a terminal
    signal.signal(signal.SIGINT, signal.default_int_handler)
    model = hullkit.SphereModel(*hand_model(copies=16))
    lo, hi = model.centres.min(axis=0) - 2, model.centres.max(axis=0) + 2
    rng = np.random.default_rng(0)
    sample = rng.uniform(lo, hi, size=(200_000, 3))
    start = time.perf_counter()
    model.distance(sample, threads=2)
    per_point = (time.perf_counter() - start) / len(sample)
    points = rng.uniform(lo, hi, size=(min(int(1.5 / per_point), 20_000_000), 3))
    def long_call():
        return model.distance(points, threads=2)
"""


def test_ctrl_c_raises_keyboard_interrupt_at_once_and_leaves_no_worker_busy():
    out = run_python(LONG_CALL_SETUP + """
    sent = []
    def interrupt():
        time.sleep(0.4)
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)
    threading.Thread(target=interrupt).start()
    try:
        while True:   # calls until the interrupt comes: it must come inside one
            long_call()
    except KeyboardInterrupt as interrupt:
        latency = time.perf_counter() - sent[0]
        innermost = interrupt.__traceback__
        while innermost.tb_next is not None:
            innermost = innermost.tb_next
        # raised by the extension, in the call (the wrapper's frame is the last Python one)
        assert innermost.tb_frame.f_code.co_name == "distance", innermost.tb_frame.f_code
    time.sleep(0.1)   # workers may spin briefly before they sleep
    wall, cpu = time.perf_counter(), time.process_time()
    time.sleep(0.5)
    busy = (time.process_time() - cpu) / (time.perf_counter() - wall)
    # the interpreter goes on, and so do the kernels
    assert model.distance(points[:5]).shape == (5,)
    print(latency, busy)
    """)
    latency, busy = map(float, out.split())
    assert latency < 0.1, f"KeyboardInterrupt {latency:.3f} s after SIGINT"
    assert busy < 0.1, f"the process used {busy:.0%} of a CPU after the interrupt"


def test_the_gil_is_released_while_the_kernels_run():
    out = run_python(LONG_CALL_SETUP + """
    counter = [0]
    done = threading.Event()
    def count():
        while not done.is_set():
            counter[0] += 1
    thread = threading.Thread(target=count)
    thread.start()
    start = time.perf_counter()
    long_call()
    elapsed = time.perf_counter() - start
    done.set(); thread.join()
    # a Python thread alone counts some millions a second
    print(counter[0] / elapsed)
    """)
    assert float(out) > 1e5


def test_a_forked_child_runs_threaded_calls():
    run_python("""
    import os
    import numpy as np
    import hullkit
    image = np.random.default_rng(0).random((600, 600)) < 0.01
    expected = hullkit.distance_transform(image, threads=4)
    pid = os.fork()
    if pid == 0:
        ok = np.array_equal(hullkit.distance_transform(image, threads=4), expected)
        os._exit(0 if ok else 3)
    _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
    """)


@pytest.mark.memory
def test_no_reference_or_memory_grows_over_many_calls():
    model = hullkit.SphereModel(*hand_model())
    points = np.random.default_rng(0).uniform(-5, 5, size=(4, 3))
    image = np.zeros((5, 6), bool)
    image[2, 3] = True

    def calls():
        hullkit.capsule_distance([0, 0, 0], [1, 0, 0], 1, 0.5, points)
        hullkit.capsule_snap(points, [0, 0, 0], [1, 0, 0], 1, 0.5)
        hullkit.triangle_closest(points, [0, 0, 0], [1, 0, 0], [0, 1, 0])
        model.snap(points)
        hullkit.distance_transform(image, indices=True)
        try:
            hullkit.capsule_distance([0, 0, 0], [1, 0], 1, 0.5, points)
        except hullkit.HullkitError:
            pass

    def resident_bytes():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    for _ in range(2000):
        calls()
    gc.collect()
    references = sys.getrefcount(points), sys.getrefcount(model)
    before = resident_bytes()
    for _ in range(100_000 // 6):
        calls()
    gc.collect()
    assert (sys.getrefcount(points), sys.getrefcount(model)) == references
    assert resident_bytes() - before < 4 << 20


@pytest.mark.memory
@pytest.mark.parametrize("layout", ["fortran", "strided"])
@pytest.mark.parametrize("call", ["capsule_distance", "slab_distance", "model.distance"])
def test_large_float64_inputs_are_not_copied(layout, call):
    # the peak resident memory of a fresh process, before and after the call
    out = run_python(f"""
    import resource
    import numpy as np
    import hullkit
    from hullkit.models import hand_model
    n = 2_000_000
    base = np.random.default_rng(0).uniform(-3, 3, size=(n, 6))
    points = np.asfortranarray(base[:, :3]) if "{layout}" == "fortran" else base[:, ::2]
    model = hullkit.SphereModel(*hand_model())
    calls = {{
        "capsule_distance": lambda: hullkit.capsule_distance([0, 0, 0], [1, 0, 0], 1, 0.5, points),
        "slab_distance": lambda: hullkit.slab_distance([[0, 0, 0], [4, 0, 0], [0, 4, 0]], [1, 1, 1], points),
        "model.distance": lambda: model.distance(points),
    }}
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    result = calls["{call}"]()
    print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) * 1024)
    """)
    n = 2_000_000
    assert int(out) < 8 * n + n + (4 << 20), f"{int(out)} bytes beyond the (n,) float64 output"


@pytest.mark.memory
@pytest.mark.parametrize("call, dtype, output_bytes", [
    ("hullkit.distance_transform(image, indices=True)", "float64", 16),
    ("hullkit.distance_transform(image, indices=True)", "bool", 16),
    ("hullkit.distance_transform(image[:, ::-1], indices=True)", "float64", 16),
    ("ndimage.distance_transform_edt(image, return_indices=True)", "uint8", 16),
])
def test_transforms_need_their_outputs_and_at_most_a_byte_an_element(call, dtype, output_bytes):
    out = run_python(f"""
    import resource
    import numpy as np
    import hullkit
    from hullkit import ndimage
    side = 2048
    image = (np.random.default_rng(0).random((side, side)) < 0.01).astype("{dtype}")
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    result = {call}
    print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) * 1024)
    """)
    elements = 2048 * 2048
    assert int(out) < (output_bytes + 1) * elements + (4 << 20), f"{int(out) / elements:.2f} bytes an element"
