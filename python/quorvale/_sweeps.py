"""Sweeps as Python gives them: rows as dicts or DataFrames, a progress bar, per-frame rows."""

import sys

from ._errors import BadSetting
from ._quorvale import sweep as _sweep
from ._results import COLOR_SIMILAR_COLUMNS, MEASURE_COLUMNS
from .distributed import run_on_executor


class SweepResult:
    """A sweep that measured frames: `runs`, one row a run (as a sweep without measure_every
    gives), and `frames`, one row a run and measured frame, each run's start first (the run's
    columns, then frame, cyan, magenta, yellow, silver, all (None for the start), the measures and
    the reporters' values). Unpacks as `runs, frames = result`."""

    def __init__(self, runs, frames):
        self.runs = runs
        self.frames = frames

    def __iter__(self):
        return iter((self.runs, self.frames))

    def __repr__(self):
        return f"SweepResult({len(self.runs)} runs, {len(self.frames)} measured frames)"


class _Progress:
    """A bar on stderr: tqdm's where it is installed, else a plain line. It is made at the first
    report, when the number of runs is known."""

    def __init__(self):
        try:
            from tqdm import tqdm
        except ImportError:
            tqdm = None
        self.tqdm = tqdm
        self.bar = None
        self.shown = False

    def __call__(self, done, total):
        if self.tqdm is not None:
            if self.bar is None:
                self.bar = self.tqdm(total=total, unit="run", file=sys.stderr)
            self.bar.update(done - self.bar.n)
        else:
            print(f"\r{done}/{total} runs", end="", file=sys.stderr, flush=True)
        self.shown = True

    def close(self):
        if self.bar is not None:
            self.bar.close()
        elif self.shown:
            print(file=sys.stderr)


def sweep(*, as_frame=False, progress=False, executor=None, chunk=None, **settings):
    """Runs every combination of the listed settings, each with every seed, on `jobs` threads
    (default: the number of cores), as `quorvale-cli sweep` does, and returns its rows as dicts
    in the sweep's order: side, rule, preference, mobility, shape, apply_to, preset (when every
    start is a preset), start, seed, end, frames, last_moves, {measures} (then {by_color} with
    by_color=True), population, agents_cyan, agents_magenta, agents_yellow, agents_silver, and
    each reporter's value (a number, or whatever it gave). With
    `as_frame=True`, a pandas DataFrame instead (pandas must be installed).

    Lists (side, rules, preference, mobility, preset, seeds) are an int, a range, an iterable of
    ints, or the command line's text ("0-8,13"); shape and apply_to take names.

    `model="schelling"` sweeps the teaching model instead: its settings (similar_wanted or
    alike_wanted, similar_max, radius, edges, update, relocate) are lists of values as Simulation
    takes them (a value per color in a list of its own: similar_wanted=[0.3, (0.3, 0.5, 0.3, 0.3)]),
    and its rows name them in place of rule, preference, mobility and apply_to, which it refuses.

    `side` lists the Worlds' sides (default 200). A sweep that starts from a World (a file or an
    array) runs at that World's side only.

    The starts, each run with every combination: `preset` (0 unless another start is given),
    `percent` (four shares, or a list of such), `open` (a world file, or a list of them; each is
    read once), `worlds` (a dict of names to square arrays of cell codes, or a list of
    arrays, named "0", "1", ...), in that order. The rows name each run's start in a "start"
    column: "preset 1", "percent 40:40:10:0", a file's path as given, an array's name; two starts
    of one name are refused. `bitmap` imports a BMP's top-left side x side pixels as the color
    planes of every run, and `bitmap_world=True` makes the World from them, as Simulation does.

    `measure_every=K` also measures each run's start, every K-th frame and its last, and returns a
    SweepResult: `.runs` (the rows above) and `.frames` (one row a run and measured frame, as
    `quorvale-cli sweep --measure-every K --measure-start --frames-out` writes). `by_color=True`
    adds similar by color, `measure_block` sets the dissimilarity's blocks (10). `until`
    (quorvale.settled(...) or a predicate of a frame's measures; needs measure_every) ends each
    run at the first measured frame where it holds (end "settled"). `reporters={"name": f}` calls
    f(sim) with a read-only view of the run at every measured frame and the last, a column each:
    its numbers, or whatever it gave (an array of the agents, a copy of the World), which the rows
    carry as it was (to an executor's workers, f must pickle: a function of a module, no lambda).

    `callback(row)` is called with each run's row as it is finished, in the sweep's order.
    `progress=True` shows a progress bar on stderr (tqdm's when installed).
    `shard=(i, n)` runs the i-th of n slices.

    `executor=ex` runs the sweep on any executor whose submit(fn) gives a future: a
    concurrent.futures pool, a dask.distributed Client (a LocalCluster, or dask-jobqueue's
    SLURMCluster, PBSCluster, ...), mpi4py's MPIPoolExecutor. The sweep is cut into chunks of
    `chunk` runs (default: about twelve a worker), each a task that makes its Simulations on the
    worker; the k-th of n chunks holds every n-th run from the k-th, so that a stretch of slow
    runs (a low preference, a crowded World) is shared among the workers. World files and the bitmap are read here and sent with the tasks. The rows are those
    of jobs=1, in the sweep's order; `callback` and `progress` hear of them as chunks finish. A
    chunk that fails (and that the executor does not retry: dask gives the task of a worker that
    died to another) stops the sweep as Ctrl-C does: quorvale.distributed says how.

    Ctrl-C (KeyboardInterrupt) or an exception of the callback or of a reporter stops each run at
    its next frame and is raised,
    the exception holding `rows` (the finished rows), `frame_rows` (with measure_every),
    `cut_off` (the indexes, in the sweep's order from 0, of the runs stopped while under way)
    and `not_started` (the range of those that never started).
    """
    report = _Progress() if progress is True else None
    if progress not in (True, False, None):
        raise TypeError(f"progress: needs True or False, not {type(progress).__name__}")
    if executor is None and chunk is not None:
        raise BadSetting("chunk needs executor")
    try:
        if executor is None:
            rows = _sweep(progress=report, **settings)
        else:
            rows = run_on_executor(executor, chunk, settings, report)
    finally:
        if report is not None:
            report.close()
    if isinstance(rows, tuple):
        runs, frames = rows
        if as_frame:
            import pandas

            runs, frames = pandas.DataFrame(runs), pandas.DataFrame(frames)
        return SweepResult(runs, frames)
    if as_frame:
        import pandas  # only needed for this form; an ImportError says it is missing

        return pandas.DataFrame(rows)
    return rows


# The measures' names, from their table.
sweep.__doc__ = (sweep.__doc__ or "").replace("{measures}", ", ".join(MEASURE_COLUMNS)).replace("{by_color}", ", ".join(COLOR_SIMILAR_COLUMNS))
