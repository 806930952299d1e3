"""hullkit.dask on a two-process cluster on this machine, against the
in-process calls bit for bit."""

import doctest

import numpy as np
import pytest

import hullkit
from hullkit import models

dask = pytest.importorskip("dask")
da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")
import hullkit.dask as hdask  # noqa: E402  (after the skips)


@pytest.fixture(scope="module")
def client():
    # Two worker processes, every listener on the loopback interface only
    # (the dashboards too: by default they listen on every interface).
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  worker_dashboard_address="127.0.0.1:0") as cluster, \
            distributed.Client(cluster, set_as_default=False) as client:
        assert all(address.startswith("tcp://127.0.0.1:")
                   for address in client.scheduler_info()["workers"])
        yield client


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


def hand_and_model():
    hand = models.hand_model()
    return hand, hullkit.SphereModel(hand.centres, hand.radii, hand.capsules, hand.slabs)


def cloud(hand, n, seed):
    """Points around the hand, with the cases that have their own rules."""
    rng = np.random.default_rng(seed)
    lo = (hand.centres - hand.radii[:, None]).min(axis=0) - 1
    hi = (hand.centres + hand.radii[:, None]).max(axis=0) + 1
    points = lo + (hi - lo) * rng.random((n, 3))
    points[:len(hand.centres)] = hand.centres            # on a skeleton: depth of the radius
    points[-1] = np.nan                                  # NaN outputs, part 0
    points[-2] = [-0.0, -0.0, -0.0]
    points[-3] = [1e300, -1e300, 0]                      # far away, no overflow
    return points


def run_distributed(client, *arrays):
    with distributed.get_task_stream(client) as stream:
        results = dask.compute(*arrays, scheduler=client)
    return results, {task["worker"] for task in stream.data}


class TestOnCluster:
    def test_model_snap_matches_in_process(self, client):
        hand, model = hand_and_model()
        points = cloud(hand, 5000, seed=1)
        # uneven chunks, an empty one among them
        chunked = da.from_array(points, chunks=((1200, 0, 2500, 1300), (2, 1)))
        lazy = hdask.model_snap(model, chunked, threads=2)
        assert type(lazy) is type(model.snap(points[:1]))
        (computed,), workers = run_distributed(client, lazy)
        expected = model.snap(points, threads=1)
        assert len(workers) == 2, "both worker processes answer chunks"
        for field in expected._fields:
            assert same_bits(getattr(computed, field), getattr(expected, field)), field

    @pytest.mark.parametrize("indices", [False, True])
    def test_distance_transform_matches_in_process(self, client, indices):
        rng = np.random.default_rng(2)
        frames = [rng.random((37, 53)) < density for density in (0.001, 0.02, 0.3, 0.9)]
        frames += [np.zeros((37, 53), bool), np.ones((37, 53), bool)]  # no feature; all features
        stack = np.stack(frames * 2)
        chunked = da.from_array(stack, chunks=((3, 5, 4), (20, 17), (53,)))
        lazy = hdask.distance_transform(chunked, indices=indices, threads=2)
        computed, workers = run_distributed(client, *(lazy if indices else (lazy,)))
        assert len(workers) == 2
        for i, frame in enumerate(stack):
            expected = hullkit.distance_transform(frame, indices=indices, threads=1)
            expected = expected if indices else (expected,)
            for got, want in zip(computed, expected):
                assert same_bits(got[i], want), i


def test_model_is_one_task_every_chunk_depends_on():
    hand, model = hand_and_model()
    points = da.from_array(cloud(hand, 1000, seed=3), chunks=(100, 3))
    lazy = hdask.model_snap(model, points)
    graph = dict(lazy.distance.__dask_graph__())
    holding = [key for key, value in graph.items() if value is model]
    assert len(holding) == 1
    embedded = [key for key, value in graph.items()
                if isinstance(value, tuple) and any(item is model for item in value)]
    assert not embedded, "the model travels as one key, not inside each chunk's task"
    readers = [key for key, value in graph.items()
               if isinstance(value, tuple) and holding[0] in value]
    assert len(readers) == 10


def test_local_schedulers_and_numpy_inputs():
    hand, model = hand_and_model()
    points = cloud(hand, 700, seed=4)
    expected = model.snap(points)
    for scheduler in ("sync", "threads"):
        (computed,) = dask.compute(hdask.model_snap(model, points), scheduler=scheduler)
        assert all(same_bits(getattr(computed, f), getattr(expected, f))
                   for f in expected._fields)
    empty, = dask.compute(hdask.model_snap(model, np.zeros((0, 3))))
    assert empty.distance.shape == (0,) and empty.q.shape == (0, 3)
    distances, nearest = dask.compute(*hdask.distance_transform(np.zeros((0, 4, 5)), indices=True))
    assert distances.shape == (0, 4, 5)
    assert nearest.shape[0] == 0 and nearest.shape[-2:] == (4, 5)


@pytest.mark.parametrize("call, identifier, kind", [
    (lambda model: hdask.model_snap("model", np.zeros((4, 3))), "model_snap:wrongType",
     TypeError),
    (lambda model: hdask.model_snap(model, np.zeros((4, 2))), "model_snap:wrongShape", ValueError),
    (lambda model: hdask.model_snap(model, da.zeros((4,))), "model_snap:wrongShape", ValueError),
    (lambda model: hdask.distance_transform(da.zeros((5,))), "distance_transform:wrongShape",
     ValueError),
    # what the in-process functions refuse, refused as they refuse it
    (lambda model: hdask.model_snap(model, da.zeros((4, 3), dtype=complex)),
     "SphereModel.snap:wrongType", TypeError),
    (lambda model: hdask.model_snap(model, da.zeros((4, 3)), threads=0),
     "SphereModel.snap:wrongThreads", ValueError),
    (lambda model: hdask.distance_transform(da.zeros((2, 3, 3)), threads="2"),
     "distance_transform:wrongThreads", TypeError),
    (lambda model: hdask.distance_transform(da.zeros((2, 3, 3), dtype=complex)),
     "distance_transform:wrongType", TypeError),
])
def test_refused_before_any_graph_is_built(call, identifier, kind):
    with pytest.raises(hullkit.HullkitError) as error:
        call(hand_and_model()[1])
    assert error.value.identifier == identifier
    assert isinstance(error.value, kind)


def test_examples_run():
    result = doctest.testmod(hdask, optionflags=doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS)
    assert result.attempted > 0 and result.failed == 0
