"""What a Run gives back: the moves of its frames, and the measures of the measured ones."""

import numpy as np
from numpy.lib.mixins import NDArrayOperatorsMixin

MOVE_COLUMNS = ("cyan", "magenta", "yellow", "silver", "all")
MEASURE_COLUMNS = ("similar", "interface", "clusters", "largest")


class RunResult(NDArrayOperatorsMixin):
    """The frames of a Run.

    It stands for its int64 array of moves, one row a kept frame (cyan, magenta, yellow, silver,
    all): index it, compare it, pass it to numpy as that array. Beside it:

    - `moves`: that array; `frame`: the kept frames' numbers;
    - `measures`: None when the Run measured nothing, else a dict of arrays over the measured
      frames: frame, similar, interface, clusters, largest;
    - `end`: how the Run ended: "limit", "no-move" or "stop";
    - `records()`: one dict a kept frame, with quorvale-cli's CSV columns (measures None where
      a frame was not measured); `to_frame()`: the same as a pandas DataFrame.
    """

    def __init__(self, frame, moves, measures, end):
        self.frame = frame
        self.moves = moves
        self.measures = measures
        self.end = end

    @property
    def columns(self):
        """The columns of records() and to_frame(), as quorvale-cli's CSV has them."""
        return ("frame",) + MOVE_COLUMNS + (MEASURE_COLUMNS if self.measures is not None else ())

    def records(self):
        rows = [dict(zip(("frame",) + MOVE_COLUMNS, (int(f), *map(int, m)))) for f, m in zip(self.frame, self.moves)]
        if self.measures is not None:
            measured = {int(f): k for k, f in enumerate(self.measures["frame"])}
            for row in rows:
                k = measured.get(row["frame"])
                for name in MEASURE_COLUMNS:
                    row[name] = None if k is None else self.measures[name][k].item()
        return rows

    def to_frame(self):
        """A pandas DataFrame, one row a kept frame (pandas must be installed)."""
        import pandas

        table = pandas.DataFrame(self.moves, columns=list(MOVE_COLUMNS))
        table.insert(0, "frame", self.frame)
        if self.measures is not None:
            measured = pandas.DataFrame({name: self.measures[name] for name in ("frame",) + MEASURE_COLUMNS})
            measured["clusters"] = measured["clusters"].astype("Int64")
            table = table.merge(measured, on="frame", how="left")
        return table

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
        if name in ("moves", "frame", "measures", "end"):
            raise AttributeError(name)
        return getattr(self.moves, name)

    def __repr__(self):
        measured = "" if self.measures is None else f", {len(self.measures['frame'])} measured"
        kept = len(self.moves)
        return f"RunResult({kept} frame{'' if kept == 1 else 's'} kept{measured}, end {self.end!r})\n{self.moves!r}"
