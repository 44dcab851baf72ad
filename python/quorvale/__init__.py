"""Quorvale's segregation model from Python: the simulation core, its measures and sweeps.

    import quorvale as qv
    sim = qv.Simulation(seed=1, preset=0, rule=0, preference=3)
    moves = sim.run(frames=300)     # one row a frame: cyan, magenta, yellow, silver, all
    sim.world                       # uint8 (200, 200) [row, column], no copy
    rows = qv.sweep(rules=[0, 13, 14], preference=range(9), seeds=range(1, 31), frames=1000)
"""

import json

from ._errors import BadSetting, FileFailure
from ._results import RunResult, Settled, settled
from ._quorvale import CELL_COLORS, MEASURES, RULES, Simulation, __version__, measures
from ._quorvale import _build
from ._sweeps import SweepResult, sweep
from .distributed import SweepChunk, sweep_chunks

__all__ = ["Simulation", "RunResult", "SweepResult", "SweepChunk", "Settled", "measures", "settled", "sweep", "sweep_chunks", "colormap",
           "BadSetting", "FileFailure", "CELL_CODES", "CELL_COLORS", "MEASURES", "RULES", "build", "__version__"]

# The World's cell codes; CELL_COLORS[code] is the window's color of each ("#rrggbb"), and
# RULES[rule] the rule list's text.
CELL_CODES = {"empty": 0, "cyan": 1, "magenta": 2, "yellow": 3, "silver": 4, "barrier": 5}

# What this package was built from, as quorvale-cli's summaries record it: the version, the
# commit (None outside a git checkout) and whether the tree had uncommitted changes.
build = json.loads(_build)


def colormap():
    """The window's six cell colors as a matplotlib ListedColormap, so that
    `plt.imshow(sim.world, cmap=qv.colormap(), vmin=0, vmax=5)` shows a World as the window does."""
    from matplotlib.colors import ListedColormap

    return ListedColormap(CELL_COLORS, name="quorvale")
