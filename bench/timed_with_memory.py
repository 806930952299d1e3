"""The timing and memory figure of the peer scripts, as
bench/timed_with_memory.m gives it for Octave."""
import time


def status_kib(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return -1


def reset_peak():
    # writing 5 to clear_refs resets VmHWM to the current resident size
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


def timed_with_memory(run, repeats):
    """The best time in seconds of `repeats` calls of run(), which returns a
    tuple of arrays, and the extra memory in bytes: the peak resident size
    during the calls minus the resident size before them, minus the bytes
    of the outputs."""
    best = float("inf")
    rss = status_kib("VmRSS:")
    reset_peak()
    out = None
    for _ in range(repeats):
        out = None
        t = time.perf_counter()
        out = run()
        best = min(best, time.perf_counter() - t)
    peak = status_kib("VmHWM:")
    return best, (peak - rss) * 1024 - sum(a.nbytes for a in out)
