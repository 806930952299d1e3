"""The worker threads behind the threaded functions in a Python process: the
same bits from callers on several Python threads at once, a forked child
that starts its own workers, and an exit with the workers alive, or with a
call still running on another thread."""

import os
import subprocess
import sys
import threading

import numpy as np

import hullkit
from conftest import assert_same_bits

C1, C2 = [0.0, 0.0, 0.0], [2.0, 1.0, 0.0]


def points(n, seed=5):
    return np.random.default_rng(seed).uniform(-3, 3, size=(n, 3))


def test_callers_on_several_python_threads_get_the_same_bits():
    p = points(200_003)
    want = hullkit.capsule_distance(C1, C2, 1.5, 0.5, p, threads=1)
    got, errors = [], []

    def caller(threads):
        try:
            for _ in range(5):
                got.append(hullkit.capsule_distance(C1, C2, 1.5, 0.5, p, threads=threads))
        except Exception as error:  # reported below
            errors.append(error)

    callers = [threading.Thread(target=caller, args=(t,)) for t in (2, 4, 8, None)]
    for c in callers:
        c.start()
    for c in callers:
        c.join()
    assert not errors
    assert len(got) == 20
    for g in got:
        assert_same_bits(g, want)


def test_a_child_forked_after_threaded_calls_starts_its_own_workers():
    p = points(100_000)
    want = hullkit.capsule_distance(C1, C2, 1.5, 0.5, p, threads=4)
    pid = os.fork()
    if pid == 0:
        try:
            same = np.array_equal(hullkit.capsule_distance(C1, C2, 1.5, 0.5, p, threads=4).view(np.uint64),
                                  want.view(np.uint64))
            os._exit(0 if same else 1)
        finally:
            os._exit(2)
    _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
    assert_same_bits(hullkit.capsule_distance(C1, C2, 1.5, 0.5, p, threads=4), want)


EXIT_IDLE = """
import sys, numpy as np, hullkit
p = np.random.default_rng(1).uniform(-3, 3, size=(100000, 3))
hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, p, threads=8)
sys.exit(3)
"""

EXIT_DURING_A_CALL = """
import sys, threading, time, numpy as np, hullkit
p = np.random.default_rng(1).uniform(-3, 3, size=(20000000, 3))
def calls():
    while True:
        hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, p, threads=4)
threading.Thread(target=calls, daemon=True).start()
time.sleep(0.5)
sys.exit(4)
"""


def exit_status(script):
    return subprocess.run([sys.executable, "-c", script], timeout=60, capture_output=True, text=True)


def test_the_process_exits_with_its_workers_alive():
    done = exit_status(EXIT_IDLE)
    assert done.returncode == 3, done.stderr


def test_the_process_exits_while_another_thread_is_in_a_call():
    done = exit_status(EXIT_DURING_A_CALL)
    assert done.returncode == 4, done.stderr


THREADS_STARTED = """
import os, numpy as np, hullkit
class Count(int): pass
p = np.random.default_rng(1).uniform(-3, 3, size=(1000000, 3))
hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, p[:1], threads=1)
before = len(os.listdir("/proc/self/task"))
for threads in (1, 3, np.int64(4), Count(6), 6, 2):
    hullkit.capsule_distance([0, 0, 0], [2, 1, 0], 1.5, 0.5, p, threads=threads)
    print(len(os.listdir("/proc/self/task")) - before)
"""


def test_a_thread_count_given_is_the_count_a_call_uses():
    # the pool keeps the most workers any call asked for: each count given
    # shows as the workers started by then (every form of a whole number)
    done = subprocess.run([sys.executable, "-c", THREADS_STARTED], timeout=60, capture_output=True,
                          text=True, env={k: v for k, v in os.environ.items() if k != "HULLKIT_NUM_THREADS"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["0", "2", "3", "5", "5", "5"]
