"""Sweeps on executors: process pools, a dask cluster of worker processes, MPI; each gives the rows
of the sweep on one thread, byte for byte as CSV, and a worker that dies loses nothing."""

import concurrent.futures
import csv
import io
import os
import shutil
import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import quorvale as qv


def empty_share(sim):
    """A reporter a worker process can unpickle: defined at the top of an importable module."""
    return float(np.mean(sim.world == 0))


def as_csv(rows):
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=list(rows[0]), lineterminator="\n")
    writer.writeheader()
    writer.writerows(rows)
    return out.getvalue()


@pytest.fixture(scope="module")
def study(tmp_path_factory):
    """A sweep with every kind of start, measured frames, a reporter and a stopping rule."""
    folder = tmp_path_factory.mktemp("study")
    path = folder / "north.txt"
    qv.Simulation(seed=1, preset=2).save(path)
    rng = np.random.default_rng(5)
    city = rng.integers(0, 5, (200, 200)).astype(np.uint8)
    city[:, 100] = 5
    arguments = dict(rules=[0, 14], preference=[3, 4], seeds=range(1, 4), frames=30, percent=(30, 30, 20, 0), open=[str(path)],
                     worlds={"city": city}, measure_every=5, reporters={"empty": empty_share},
                     until=qv.settled("similar", 0.005, window=3))
    local = qv.sweep(jobs=1, **arguments)
    return arguments, local, path


def same(result, local):
    assert as_csv(result.runs) == as_csv(local.runs)
    assert as_csv(result.frames) == as_csv(local.frames)


def test_a_process_pool_gives_the_rows_of_one_thread(study):
    arguments, local, _ = study
    assert {row["start"] for row in local.runs} == {"percent 30:30:20:0", arguments["open"][0], "city"}
    assert "settled" in {row["end"] for row in local.runs}
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        for chunk in (None, 1, 7, 1000):
            same(qv.sweep(executor=pool, chunk=chunk, **arguments), local)
    told = []
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        rows = qv.sweep(executor=pool, callback=told.append, **{k: v for k, v in arguments.items() if k != "measure_every" and k != "until"})
    assert told == rows == qv.sweep(jobs=1, **{k: v for k, v in arguments.items() if k != "measure_every" and k != "until"})


def test_the_chunks_carry_their_files_and_map_with_any_tool(study, tmp_path):
    arguments, local, path = study
    moved = tmp_path / "north.txt"
    shutil.copy(path, moved)
    chunks = qv.sweep_chunks(chunk=5, **{**arguments, "open": [str(moved)]})
    assert [c.runs for c in chunks] == [range(k, min(k + 5, 36)) for k in range(0, 36, 5)]
    moved.unlink()  # the workers never read this machine's disk
    results = list(map(lambda c: c(), chunks))
    runs = [row for r, _ in results for row in r]
    frames = [row for _, f in results for row in f]
    expected = [dict(row, start=str(moved)) if row["start"] == str(path) else row for row in local.runs]
    assert runs == expected
    assert len(frames) == len(local.frames)
    with pytest.raises(qv.BadSetting, match="chunk: needs a whole number of runs"):
        qv.sweep_chunks(chunk=0, **arguments)
    with pytest.raises(qv.BadSetting, match="chunk needs executor"):
        qv.sweep(chunk=3, frames=1)
    with pytest.raises(TypeError, match="executor: needs an object with submit"):
        qv.sweep(executor=object(), frames=1)


def test_a_dead_process_pool_stops_the_sweep_and_names_what_is_missing():
    arguments = dict(seeds=range(1, 41), frames=60)
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        worker = pool.submit(os.getpid).result()
        # A worker dies once the sweep is under way: the pool can give its work to nobody.
        told = []

        def on_row(row):
            told.append(row)
            if len(told) == 1:
                os.kill(worker, signal.SIGKILL)

        with pytest.raises(concurrent.futures.process.BrokenProcessPool) as raised:
            qv.sweep(executor=pool, chunk=2, callback=on_row, **arguments)
    stopped = raised.value
    seeds = [row["seed"] for row in stopped.rows]
    assert seeds and seeds == sorted(set(seeds))
    assert stopped.rows == qv.sweep(jobs=1, seeds=seeds, frames=60)
    assert sorted([s - 1 for s in seeds] + stopped.cut_off + stopped.not_started) == list(range(40))


@pytest.fixture(scope="module")
def dask_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster:
        with distributed.Client(cluster) as client:
            yield client


def test_a_dask_cluster_gives_the_rows_of_one_thread(study, dask_client):
    arguments, local, _ = study
    done = []
    same(qv.sweep(executor=dask_client, progress=True, callback=done.append, **arguments), local)
    assert done == local.runs
    # A lambda goes to the workers too: dask pickles it by value.
    rows = qv.sweep(executor=dask_client, seeds=range(1, 5), frames=5, reporters={"reached": lambda sim: sim.frame_number})
    assert [row["reached"] for row in rows] == [5.0] * 4


def test_a_dask_worker_killed_in_the_middle_of_a_sweep_loses_nothing(dask_client):
    arguments = dict(rules=[0, 13], preference=[3, 5], seeds=range(1, 31), frames=80, measure_every=20)
    local = qv.sweep(jobs=1, **arguments)
    pids = list(dask_client.run(os.getpid).values())
    killed = threading.Event()

    def kill_one(row):
        if not killed.is_set():
            killed.set()
            os.kill(pids[0], signal.SIGKILL)

    result = qv.sweep(executor=dask_client, chunk=6, callback=kill_one, **arguments)
    assert killed.is_set()
    same(result, local)
    dask_client.wait_for_workers(2, timeout=60)


def test_an_mpi_pool_gives_the_rows_of_one_thread(tmp_path):
    pytest.importorskip("mpi4py")
    mpiexec = shutil.which("mpiexec")
    if mpiexec is None:
        pytest.skip("no mpiexec")
    script = tmp_path / "study.py"
    script.write_text(textwrap.dedent(
        """
        import sys
        import numpy as np
        import quorvale as qv
        from mpi4py.futures import MPIPoolExecutor

        if __name__ == "__main__":
            city = np.random.default_rng(2).integers(0, 5, (200, 200)).astype(np.uint8)
            arguments = dict(rules=[0, 14], seeds=range(1, 6), frames=20, worlds={"city": city}, preset=1, measure_every=4)
            with MPIPoolExecutor() as pool:
                result = qv.sweep(executor=pool, chunk=3, **arguments)
            np.save(sys.argv[1], np.array([result.runs, result.frames], dtype=object), allow_pickle=True)
        """))
    out = tmp_path / "rows.npy"
    # Three processes on this machine's two cores: one sends the tasks, two run them. Open MPI
    # refuses to start as root unless told that it is meant.
    command = [mpiexec, "--oversubscribe", "-n", "3"]
    if os.geteuid() == 0:
        command.append("--allow-run-as-root")
    environment = dict(os.environ, OMPI_MCA_btl="self,vader", OMPI_MCA_btl_vader_single_copy_mechanism="none")
    done = subprocess.run(command + [sys.executable, "-m", "mpi4py.futures", str(script), str(out)], capture_output=True, text=True,
                          timeout=300, env=environment)
    assert done.returncode == 0, done.stderr
    runs, frames = np.load(out, allow_pickle=True)
    city = np.random.default_rng(2).integers(0, 5, (200, 200)).astype(np.uint8)
    local = qv.sweep(jobs=1, rules=[0, 14], seeds=range(1, 6), frames=20, worlds={"city": city}, preset=1, measure_every=4)
    assert as_csv(list(runs)) == as_csv(local.runs) and as_csv(list(frames)) == as_csv(local.frames)


def test_a_bitmap_goes_with_the_tasks_as_its_pixels(tmp_path):
    from conftest import bmp_24

    picture = tmp_path / "map.bmp"
    bmp_24(picture, lambda x, y: (255, 255, 255) if x == 60 else (0, 255, 255) if (x + 2 * y) % 5 == 0 else (200, 10, 0))
    arguments = dict(rules=[1, 18], seeds=[1, 2], frames=6, bitmap_world=True)
    local = qv.sweep(jobs=1, bitmap=picture, **arguments)
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        assert qv.sweep(executor=pool, chunk=1, bitmap=picture, **arguments) == local
    # The pixels themselves are a bitmap too: rows of RGB pixels, the top-left 200 x 200 read.
    pixels = np.zeros((210, 230, 3), np.uint8)
    pixels[:200, :200] = [[(255, 255, 255) if x == 60 else (0, 255, 255) if (x + 2 * y) % 5 == 0 else (200, 10, 0) for x in range(200)]
                          for y in range(200)]
    assert qv.sweep(jobs=1, bitmap=pixels, **arguments) == local
    with pytest.raises(qv.BadSetting, match="bitmap: the picture is 100 x 100 pixels; it must be at least 200 x 200"):
        qv.sweep(bitmap=np.zeros((100, 100, 3), np.uint8), frames=1)
    with pytest.raises(qv.BadSetting, match="bitmap: needs a BMP's path, or its pixels"):
        qv.sweep(bitmap=np.zeros((200, 200), np.uint8), frames=1)


class Giving:
    """An executor whose futures give `result` whatever the chunk would have given."""

    def __init__(self, result):
        self.result = result

    def submit(self, fn):
        future = concurrent.futures.Future()
        future.set_result(self.result)
        return future


@pytest.mark.parametrize("result, measured", [
    ("a text", False), (None, False), ([{"seed": 1}], False), ([{"seed": 1}, "row"], False), ([{}, {}], True), (([{}, {}], "frames"), True),
    (([{}, {}], [{}, {}]), True), (([{}, {}], [[{}]]), True), (([{}, {}], [[{}], [3]]), True),
])
def test_what_an_executor_gives_back_must_be_the_chunks_rows(result, measured):
    arguments = dict(seeds=range(1, 5), frames=2, measure_every=1 if measured else None)
    with pytest.raises(TypeError, match=r"the future of SweepChunk\(runs 0 and 2\) gave .*, not the rows of its 2 runs") as raised:
        qv.sweep(executor=Giving(result), chunk=2, **arguments)
    assert raised.value.rows == [] and raised.value.cut_off == [0, 2] and raised.value.not_started == [1, 3]


class Recording(concurrent.futures.ThreadPoolExecutor):
    """A pool of threads that keeps the chunks it was given, in the order given."""

    def __init__(self, workers):
        super().__init__(workers)
        self.chunks = []

    def submit(self, fn, *args, **kwargs):
        self.chunks.append(fn)
        return super().submit(fn, *args, **kwargs)


@pytest.mark.parametrize("seeds, chunk", [(10, 4), (10, None), (3, 2), (2, 1), (1, 10)])
def test_each_chunk_holds_every_nth_run_so_that_slow_runs_are_spread(seeds, chunk):
    # The slow runs (preference 1 moves for long) stand together in the sweep's order.
    arguments = dict(preference=[1, 6, 7], seeds=range(1, seeds + 1), frames=40, measure_every=10)
    total = 3 * seeds
    with Recording(3) as pool:
        result = qv.sweep(executor=pool, chunk=chunk, **arguments)
    count = len(pool.chunks)
    assert [c.runs for c in pool.chunks] == [range(k, total, count) for k in range(count)]
    if chunk is not None:
        assert max(len(c.runs) for c in pool.chunks) == min(chunk, total)
    same(result, qv.sweep(jobs=1, **arguments))
    # Each chunk holds its share of the slow ones.
    slow = [sum(1 for i in c.runs if i < total // 3) for c in pool.chunks]
    assert max(slow) - min(slow) <= 1


def fails_at_seed_3(sim):
    if sim.seed == 3 and sim.frame_number >= 2:
        raise ValueError("seed 3")
    return 1.0


def test_a_failing_sweep_run_again_on_one_dask_client_names_its_failed_chunk(dask_client):
    arguments = dict(seeds=range(1, 9), frames=4, measure_every=2, reporters={"r": fails_at_seed_3})
    for _ in range(2):
        with pytest.raises(ValueError, match="seed 3") as raised:
            qv.sweep(executor=dask_client, chunk=2, **arguments)
        stopped = raised.value
        assert 2 in stopped.cut_off
        seeds = [row["seed"] for row in stopped.rows]
        assert sorted([s - 1 for s in seeds] + stopped.cut_off + stopped.not_started) == list(range(8))
        if seeds:
            assert stopped.rows == qv.sweep(jobs=1, seeds=seeds, frames=4, measure_every=2, reporters={"r": lambda sim: 1.0}).runs


def test_ctrl_c_names_the_chunks_under_way_as_cut_off():
    arguments = dict(seeds=range(1, 13), frames=300, preference=1)
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        def interrupt(row):
            os.kill(os.getpid(), signal.SIGINT)

        with pytest.raises(KeyboardInterrupt) as raised:
            qv.sweep(executor=pool, chunk=1, callback=interrupt, **arguments)
    stopped = raised.value
    seeds = [row["seed"] for row in stopped.rows]
    # A worker was still at its run when the first row came: that run was cut off, not unstarted,
    # as are those the pool had handed on to its workers. A pool of 2 holds 3 beside the 2 it runs,
    # and a run each worker has finished stays "running" until the pool has taken its result in:
    # 7 at the most.
    assert 1 <= len(stopped.cut_off) <= 7 and not set(stopped.cut_off) & {s - 1 for s in seeds}
    assert sorted([s - 1 for s in seeds] + stopped.cut_off + stopped.not_started) == list(range(12))
