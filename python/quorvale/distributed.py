"""Sweeps on other machines. A sweep is cut into chunks of runs, each a picklable task that makes
its Simulations where it runs: on any executor whose submit(fn) gives a future
(concurrent.futures' pools, a dask.distributed Client, mpi4py's MPIPoolExecutor), or mapped over
with a tool of one's own (sweep_chunks). The chunks' rows, put together in order, are the rows
qv.sweep(jobs=1) gives for the same arguments.

World files and a bitmap are read here, once, and sent with the tasks as arrays (the workers need
not see this machine's disk); reporters and until= predicates go with them too, so they must be
picklable where the executor pickles with the standard library (functions defined at a module's
top level); dask pickles lambdas as well.
"""

import math
import os
import queue
import uuid

from . import _quorvale

# The keywords of a sweep that stay on this machine.
_HERE = ("callback", "progress", "jobs", "shard")


class SweepChunk:
    """Runs `runs` (a range of the sweep's run indexes, counting from 0) of a sweep, on one thread
    of the process that calls it: `chunk()` gives their rows, or (rows, frame rows) with
    measure_every, as qv.sweep(jobs=1) gives them for those runs."""

    def __init__(self, settings, runs, sweep=None, frames_by_run=False):
        self.settings = settings
        self.runs = runs
        # Which sweep it belongs to: dask names a task by what it computes, so a chunk of a sweep
        # run again would otherwise be given the failed or cancelled task of the last time.
        self.sweep = sweep if sweep is not None else uuid.uuid4().hex
        # With measure_every, each run's frame rows in a list of its own (a chunk of every n-th
        # run, whose frame rows go back among other chunks').
        self.frames_by_run = frames_by_run

    def __call__(self):
        if self.frames_by_run:
            return _quorvale.sweep(**self.settings, jobs=1, _runs=self.runs, _frames_by_run=True)
        return _quorvale.sweep(**self.settings, jobs=1, _runs=self.runs)

    def __dask_tokenize__(self):
        return ("quorvale.SweepChunk", self.sweep, self.runs.start, self.runs.stop, self.runs.step)

    def __repr__(self):
        runs = self.runs
        if len(runs) == 1:
            return f"SweepChunk(run {runs[0]})"
        if runs.step == 1:
            return f"SweepChunk(runs {runs[0]}..{runs[-1]})"
        if len(runs) == 2:
            return f"SweepChunk(runs {runs[0]} and {runs[1]})"
        return f"SweepChunk(runs {runs[0]}, {runs[1]}, ... {runs[-1]}, every {runs.step}th)"


def _task_settings(settings):
    """The runs the sweep makes (its shard, if it names one) and the keywords its tasks take: the
    world files as Worlds named by their paths, the bitmap as its pixels, the sides made plain."""
    plan = _quorvale.sweep(**{k: v for k, v in settings.items() if k not in ("callback", "progress")}, _plan=True)
    task = {k: v for k, v in settings.items() if k not in _HERE}
    task["side"] = plan["sides"]
    if plan["worlds"]:
        # The files come before the arrays among the starts, as their names do here.
        worlds = dict(plan["worlds"])
        given = settings.get("worlds")
        if given is not None:
            if isinstance(given, dict):
                worlds.update({str(name): cells for name, cells in given.items()})
            elif getattr(given, "ndim", None) == 2:
                worlds["0"] = given
            else:
                worlds.update({str(k): cells for k, cells in enumerate(given)})
        task["worlds"] = worlds
        task["open"] = None
    if plan["bitmap"] is not None:
        task["bitmap"] = plan["bitmap"]
    return plan["runs"], task


def _workers_of(executor):
    """How many tasks the executor runs at once, as far as it says."""
    for name in ("num_workers", "_max_workers"):
        count = getattr(executor, name, None)
        if isinstance(count, int) and count > 0:
            return count
    nthreads = getattr(executor, "nthreads", None)  # a dask Client
    if callable(nthreads):
        try:
            return max(1, sum(nthreads().values()))
        except Exception:
            pass
    return os.cpu_count() or 1


def _chunk_size(runs, workers, chunk, per_worker):
    if chunk is not None:
        if not isinstance(chunk, int) or isinstance(chunk, bool) or chunk < 1:
            raise _quorvale.BadSetting(f"chunk: needs a whole number of runs, 1 or more, not {chunk!r}")
        return chunk
    # Small enough that the workers finish together, big enough that a task's cost (pickling,
    # sending, making its Worlds) is small beside its runs'.
    return max(1, math.ceil(runs / (per_worker * workers)))


def sweep_chunks(*, chunk=None, **settings):
    """The sweep qv.sweep(**settings) would run, cut into SweepChunks of `chunk` runs (default:
    about four a core of this machine), in the sweep's order. Call each where it should run and
    put their rows together in this order: they are qv.sweep(jobs=1)'s rows. callback, progress
    and jobs are for qv.sweep on this machine and are not taken here."""
    for name in ("callback", "progress", "jobs"):
        if settings.get(name) is not None:
            raise _quorvale.BadSetting(f"{name}: a sweep cut into chunks takes none")
    runs, task = _task_settings(settings)
    size = _chunk_size(len(runs), os.cpu_count() or 1, chunk, per_worker=4)
    return [SweepChunk(task, runs[k:k + size]) for k in range(0, len(runs), size)]


def _checked(result, chunk, measured):
    """The chunk's result as it came back from the executor, refused unless it is the chunk's rows
    (with each run's frame rows, with measure_every): one dict a row."""
    pair = measured and isinstance(result, tuple) and len(result) == 2
    rows = result[0] if pair else result
    frames = result[1] if pair else []
    runs = len(chunk.runs)
    if (measured and not pair) or not isinstance(rows, list) or len(rows) != runs or not all(isinstance(row, dict) for row in rows) \
            or not isinstance(frames, list) or (measured and len(frames) != runs) \
            or not all(isinstance(own, list) and all(isinstance(row, dict) for row in own) for own in frames):
        shape = f"a {type(result).__name__}" + (f" of {len(result)}" if hasattr(result, "__len__") else "")
        raise TypeError(f"executor: the future of {chunk!r} gave {shape}, not the rows of its {runs} runs")
    return result


def _executing_keys(dask_worker):
    """The keys of the tasks a dask worker is executing now (run on the worker)."""
    state = getattr(dask_worker, "state", dask_worker)
    return [getattr(task, "key", task) for task in getattr(state, "executing", ())]


def _under_way(executor, futures, unfinished):
    """Of the unfinished chunks, those the executor says are running: concurrent.futures' and
    mpi4py's futures say so themselves; a dask Client's workers say what they execute."""
    if all(callable(getattr(futures[k], "running", None)) for k in unfinished):
        return {k for k in unfinished if futures[k].running()}
    if callable(getattr(executor, "run", None)) and callable(getattr(executor, "processing", None)):
        try:
            keys = {key for tasks in executor.run(_executing_keys).values() for key in tasks}
        except Exception:
            return set()
        return {k for k in unfinished if getattr(futures[k], "key", None) in keys}
    return set()


def _finished_meanwhile(futures, chunks, results, measured, failed):
    """The rows of the chunks that finished while the failure was being heard of."""
    for k, future in enumerate(futures):
        if results[k] is not None or k == failed:
            continue
        try:
            if future.done() and not future.cancelled() and future.exception() is None:
                results[k] = _checked(future.result(), chunks[k], measured)
        except Exception:
            pass


def _in_order(results, chunks, measured):
    """The rows of the finished chunks (and with measure_every their frame rows) in the sweep's
    order: chunk k holds every len(chunks)-th run from the k-th."""
    count = len(chunks)
    rows, frames = [], []
    for position in range(sum(len(c.runs) for c in chunks)):
        result = results[position % count]
        if result is None:
            continue
        if measured:
            rows.append(result[0][position // count])
            frames.extend(result[1][position // count])
        else:
            rows.append(result[position // count])
    return rows, frames


def run_on_executor(executor, chunk, settings, report=None):
    """qv.sweep(executor=..., chunk=...): the rows, or (rows, frame rows) with measure_every.

    A chunk that fails (an exception, a worker that died and that the executor does not give to
    another) stops the sweep: the chunks not yet finished are cancelled, and the failure is raised
    holding `rows` (and `frame_rows`) of every chunk finished, in the sweep's order, `cut_off` (the
    runs of the failed chunk) and `not_started` (the runs of the chunks that had not finished), as
    a local sweep stopped by Ctrl-C does. Ctrl-C stops it the same way."""
    if not callable(getattr(executor, "submit", None)):
        raise TypeError(f"executor: needs an object with submit(fn), as concurrent.futures' pools and dask's Client have, not {type(executor).__name__}")
    callback = settings.get("callback")
    if callback is not None and not callable(callback):
        raise TypeError(f"callback: needs a callable or None, not {type(callback).__name__}")
    measured = settings.get("measure_every") is not None
    runs, task = _task_settings(settings)
    # Twelve chunks a worker: a study of 864 runs of very unequal lengths on 3 workers took 1.29x
    # the time of jobs=3 with four a worker, 1.02x with twelve, and no less with more.
    size = _chunk_size(len(runs), _workers_of(executor), chunk, per_worker=12)
    sweep_id = uuid.uuid4().hex
    # Chunk k holds every count-th run from the k-th. A sweep's order puts like runs together
    # (seeds vary fastest): a stretch of it may hold all the slow runs (a low preference, a high
    # density), and the workers given the other stretches would soon wait idle.
    count = math.ceil(len(runs) / size)
    chunks = [SweepChunk(task, runs[k::count], sweep_id, frames_by_run=measured) for k in range(count)]
    done = queue.Queue()
    futures = []
    results = [None] * len(chunks)
    finished = emitted = 0
    failure = failed = None
    try:
        for k, c in enumerate(chunks):
            future = executor.submit(c)
            future.add_done_callback(lambda _, k=k: done.put(k))
            futures.append(future)
        if report is not None:
            report(0, len(runs))
        waiting = len(chunks)
        while waiting:
            try:
                k = done.get(timeout=0.2)
            except queue.Empty:
                continue
            waiting -= 1
            try:
                error = futures[k].exception()
                if error is None:
                    results[k] = _checked(futures[k].result(), chunks[k], measured)
            except Exception as e:  # a cancelled future, or a result that is no chunk's rows
                error = e
            if error is not None:
                failure, failed = error, k
                break
            finished += len(chunks[k].runs)
            if report is not None:
                report(finished, len(runs))
            # The rows are told in the sweep's order, as soon as those before them are in.
            while emitted < len(runs) and results[emitted % count] is not None:
                if callback is not None:
                    rows = results[emitted % count][0] if measured else results[emitted % count]
                    callback(rows[emitted // count])
                emitted += 1
    except BaseException as e:  # Ctrl-C, or the callback's own exception
        failure = e
    if failure is None:
        rows, frames = _in_order(results, chunks, measured)
        return (rows, frames) if measured else rows
    _finished_meanwhile(futures, chunks, results, measured, failed)
    unfinished = [k for k in range(len(futures)) if results[k] is None and k != failed]
    running = _under_way(executor, futures, unfinished)
    for future in futures:
        future.cancel()
    # The rows of every chunk finished, in the sweep's order.
    rows, frames = _in_order(results, chunks, measured)
    failure.rows = rows
    if measured:
        failure.frame_rows = frames
    failure.cut_off = sorted(i for k in ([failed] if failed is not None else []) + sorted(running) for i in chunks[k].runs)
    failure.not_started = sorted(i for k in unfinished if k not in running for i in chunks[k].runs)
    raise failure
