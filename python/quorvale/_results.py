"""What a Run gives back: the moves of its frames, and the measures of the measured ones."""

import numpy as np
from numpy.lib.mixins import NDArrayOperatorsMixin

from ._quorvale import MEASURES

MOVE_COLUMNS = ("cyan", "magenta", "yellow", "silver", "all")
# The measures' columns, from the one table every door's are made of: those always measured, and
# those measured with by_color=True.
MEASURE_COLUMNS = tuple(name for name, _, _, by_color in MEASURES if not by_color)
COLOR_SIMILAR_COLUMNS = tuple(name for name, _, _, by_color in MEASURES if by_color)


class Settled:
    """A stopping rule for run(until=...) and sweep(until=...): a Run has settled at the first
    measured frame where `measure` has spread by less than `tolerance` (max - min) over the last
    `window` measured frames, that one included. Made by quorvale.settled()."""

    def __init__(self, measure, tolerance, window=5):
        self.measure = measure
        self.tolerance = tolerance
        self.window = window

    def __repr__(self):
        return f"settled({self.measure!r}, {self.tolerance!r}, window={self.window!r})"

    def __eq__(self, other):
        return isinstance(other, Settled) and (self.measure, self.tolerance, self.window) == (other.measure, other.tolerance, other.window)

    def __reduce__(self):
        return (Settled, (self.measure, self.tolerance, self.window))


def settled(measure, tolerance, window=5):
    """until=quorvale.settled("similar", 1e-4, window=5): stop at the first measured frame where
    the measure changed by less than the tolerance over the last `window` measured frames (2 or
    more). The measure is one of the measures' names (similar_cyan, ... with by_color=True)."""
    return Settled(measure, tolerance, window)


class RunResult(NDArrayOperatorsMixin):
    """The frames of a Run.

    It stands for its int64 array of moves, one row a kept frame (cyan, magenta, yellow, silver,
    all): index it, compare it, pass it to numpy as that array. Beside it:

    - `moves`: that array; `frame`: the kept frames' numbers;
    - `measures`: None when the Run measured nothing, else a dict of arrays over the measured
      frames, the World the Run started from first (`start` is its frame number): frame, then
      each of MEASURE_COLUMNS (then COLOR_SIMILAR_COLUMNS with by_color=True, and each
      reporter's numbers), the counts as int64 and the shares as float64;
    - `end`: how the Run ended: "limit", "no-move", "stop" or "settled";
    - `records()`: one dict a kept frame, with quorvale-cli's CSV columns, after the start's row
      when measured (its moves None; measures None where a frame was not measured);
      `to_frame()`: the same as a pandas DataFrame, whose whole-number columns are int64 where
      no value is missing (float64 with NaN where one is).
    """

    def __init__(self, frame, moves, measures, end, start=None):
        self.frame = frame
        self.moves = moves
        self.measures = measures
        self.end = end
        self.start = start

    @property
    def measure_columns(self):
        """The measured columns after the moves, in their order."""
        return () if self.measures is None else tuple(name for name in self.measures if name != "frame")

    @property
    def columns(self):
        """The columns of records() and to_frame(), as quorvale-cli's CSV has them."""
        return ("frame",) + MOVE_COLUMNS + self.measure_columns

    def records(self):
        rows = [dict(zip(("frame",) + MOVE_COLUMNS, (int(f), *map(int, m)))) for f, m in zip(self.frame, self.moves)]
        if self.measures is not None:
            if self.start is not None:
                rows.insert(0, dict({"frame": int(self.start)}, **{name: None for name in MOVE_COLUMNS}))
            measured = {int(f): k for k, f in enumerate(self.measures["frame"])}
            for row in rows:
                k = measured.get(row["frame"])
                for name in self.measure_columns:
                    column = self.measures[name]
                    # A reporter's values that are no numbers are kept as they were given.
                    row[name] = None if k is None else column[k] if column.dtype == object else column[k].item()
        return rows

    def to_frame(self):
        """A pandas DataFrame, one row a kept frame after the start's (pandas must be installed)."""
        import pandas

        table = pandas.DataFrame(self.moves, columns=list(MOVE_COLUMNS))
        table.insert(0, "frame", self.frame)
        if self.measures is None:
            return table
        if self.start is not None:
            # The start was measured but made no frame: its moves are missing.
            first = pandas.DataFrame({"frame": [int(self.start)]})
            table = pandas.concat([first, table], ignore_index=True)
            table["frame"] = table["frame"].astype(np.int64)
        measured = pandas.DataFrame({name: list(self.measures[name]) if self.measures[name].dtype == object else self.measures[name]
                                     for name in ("frame",) + self.measure_columns})
        return table.merge(measured, on="frame", how="left")

    # The array it stands for.
    def __array__(self, dtype=None, copy=None):
        return self.moves if dtype is None else self.moves.astype(dtype)

    def __array_ufunc__(self, ufunc, method, *inputs, **kwargs):
        inputs = tuple(x.moves if isinstance(x, RunResult) else x for x in inputs)
        return getattr(ufunc, method)(*inputs, **kwargs)

    def __getitem__(self, key):
        return self.moves[key]

    def __len__(self):
        return len(self.moves)

    def __iter__(self):
        return iter(self.moves)

    def __getattr__(self, name):
        # The array's own attributes and methods: shape, sum(), tolist(), ...
        if name in ("moves", "frame", "measures", "end", "start"):
            raise AttributeError(name)
        return getattr(self.moves, name)

    def __repr__(self):
        measured = "" if self.measures is None else f", {len(self.measures['frame'])} measured"
        kept = len(self.moves)
        return f"RunResult({kept} frame{'' if kept == 1 else 's'} kept{measured}, end {self.end!r})\n{self.moves!r}"
