"""The measures a study reports, checked against computations of their own in numpy and scipy over
the saved World, and the same numbers from every door: the CLI's rows, Python's rows, sweeps and
the summary."""

import json

import numpy as np
import pytest
from scipy import ndimage

import quorvale as qv
from conftest import csv_records, sweep_records
from quorvale._results import COLOR_SIMILAR_COLUMNS, MEASURE_COLUMNS

EMPTY, CYAN, MAGENTA, YELLOW, SILVER, BARRIER = range(6)
DIAGONALS = [(-1, -1), (-1, 1), (1, -1), (1, 1)]
ORTHOGONALS = [(-1, 0), (1, 0), (0, -1), (0, 1)]
NEAR = {"moore": DIAGONALS + ORTHOGONALS, "tong": DIAGONALS, "vonneumann": ORTHOGONALS}


def near(world, code, shape):
    """Per cell, how many of its near neighbors (x the column, y the row, on the torus) hold code."""
    return sum(np.roll(world == code, (-dy, -dx), axis=(0, 1)).astype(int) for dx, dy in NEAR[shape])


def block(world, code):
    """Per cell, how many of the 24 other cells of its 5 x 5 block hold code."""
    kernel = np.ones((5, 5), int)
    kernel[2, 2] = 0
    return ndimage.convolve((world == code).astype(int), kernel, mode="wrap")


def content(world, rule, preference, shape):
    """Per cell, whether its agent is content: its own cell passes what its rule asks of a
    Destination (the Home's side of "Home && Destination" has nothing to compare), and its Home
    does not send it away."""
    agent = (world >= CYAN) & (world <= SILVER)
    ok = np.zeros(world.shape, bool)
    p = preference
    for own in (CYAN, MAGENTA, YELLOW, SILVER):
        mine = world == own
        n = near(world, own, shape)
        if rule == 0:
            passes = n >= p
        elif rule == 1:
            passes = n == p
        elif rule == 2:
            passes = n >= {CYAN: 5, MAGENTA: 3, YELLOW: 0, SILVER: p}[own]
        elif rule == 4:
            passes = near(world, own, {CYAN: "moore", MAGENTA: "tong", YELLOW: "vonneumann", SILVER: shape}[own]) >= p
        elif rule == 13:
            passes = block(world, own) >= p
        elif rule == 14:
            passes = block(world, own) - n >= p
        elif rule == 15:
            passes = block(world, EMPTY) - near(world, EMPTY, shape) >= p
        elif rule == 9:
            wanted = p - 1 if own == CYAN else p
            leaves = n > (p if own in (CYAN, MAGENTA) else p + 1)
            passes = (n == wanted) & ~leaves
        elif rule == 16:
            if own in (CYAN, MAGENTA):
                passes = ~(near(world, YELLOW, shape) >= p)
            elif own == YELLOW:
                passes = (near(world, CYAN, shape) >= p) | (near(world, MAGENTA, shape) >= p)
            else:
                passes = np.zeros(world.shape, bool)
        ok |= mine & passes
    return ok & agent


def unhappy_share(world, rule, preference, shape):
    agent = (world >= CYAN) & (world <= SILVER)
    agents = int(agent.sum())
    return int((agent & ~content(world, rule, preference, shape)).sum()) / agents if agents else 0.0


def dissimilarity(world, side=10):
    """The multigroup index of dissimilarity over blocks of side x side cells, the last narrower."""
    n = world.shape[0]
    counts = []
    for r in range(0, n, side):
        for c in range(0, n, side):
            cells = world[r:r + side, c:c + side]
            counts.append([np.count_nonzero(cells == code) for code in (CYAN, MAGENTA, YELLOW, SILVER)])
    counts = np.array(counts, float)
    total = counts.sum(axis=0)
    everyone = total.sum()
    shares = total / everyone
    spread = (shares * (1 - shares)).sum()
    if spread == 0:
        return 0.0
    t = counts.sum(axis=1)
    inside = t > 0
    apart = (t[inside, None] * np.abs(counts[inside] / t[inside, None] - shares)).sum()
    return apart / (2 * everyone * spread)


@pytest.fixture(scope="module")
def saved_worlds(tmp_path_factory):
    """Worlds as a study would have saved them: settled under different rules, at two sides, with
    all four colors, empty cells and barriers."""
    folder = tmp_path_factory.mktemp("worlds")
    worlds = []
    for seed, side, rule, frames in [(3, 200, 0, 30), (4, 200, 14, 12), (5, 57, 13, 8), (6, 200, 16, 5)]:
        sim = qv.Simulation(seed=seed, side=side, preset=3 if seed % 2 else 2, rule=rule, preference=4)
        sim.paint(side // 2, side // 3, BARRIER, 5)
        sim.run(frames)
        path = folder / f"world-{seed}.npy"
        sim.save(path)
        worlds.append(np.load(path))
    return worlds


@pytest.mark.parametrize("rule", [0, 1, 2, 4, 9, 13, 14, 15, 16])
@pytest.mark.parametrize("shape", ["moore", "tong", "vonneumann"])
@pytest.mark.parametrize("apply_to", ["destination", "home"])
def test_unhappy_is_the_share_of_agents_their_rule_would_not_take_where_they_stand(saved_worlds, rule, shape, apply_to):
    for world in saved_worlds:
        for preference in (0, 2, 3, 6):
            got = qv.measures(world, rule=rule, preference=preference, shape=shape, apply_to=apply_to)["unhappy"]
            assert got == unhappy_share(world, rule, preference, shape), (world.shape, preference)


def test_unhappy_follows_the_simulations_settings(saved_worlds):
    world = saved_worlds[1]
    sim = qv.Simulation(world=world, rule=14, preference=5, shape="tong")
    assert sim.measures()["unhappy"] == unhappy_share(world, 14, 5, "tong")
    sim.rule, sim.preference = 0, 2
    assert sim.measures()["unhappy"] == unhappy_share(world, 0, 2, "tong")


def test_dissimilarity_is_zero_where_every_block_is_the_world_and_one_where_no_block_mixes():
    rng = np.random.default_rng(9)
    # Every 10 x 10 block the same tile: each holds the World's shares exactly.
    tile = rng.integers(CYAN, SILVER + 1, (10, 10))
    mixed = np.tile(tile, (20, 20)).astype(np.uint8)
    assert qv.measures(mixed)["dissimilarity"] == 0.0
    # Blocks of one color each, with empty cells and barriers among them.
    split = np.kron(rng.integers(CYAN, SILVER + 1, (20, 20)), np.ones((10, 10), int)).astype(np.uint8)
    split[rng.random((200, 200)) < 0.2] = EMPTY
    split[::7, ::9] = BARRIER
    assert qv.measures(split)["dissimilarity"] == pytest.approx(1.0, abs=1e-15)
    # Blocks of another side see the split World as mixed in part.
    assert 0 < qv.measures(split, measure_block=15)["dissimilarity"] < 1
    assert qv.measures(np.full((40, 40), YELLOW, np.uint8))["dissimilarity"] == 0.0, "one color: nothing to tell apart"


@pytest.mark.parametrize("block_side", [10, 7, 64])
def test_dissimilarity_is_the_textbook_index_over_any_blocks(saved_worlds, block_side):
    for world in saved_worlds:
        got = qv.measures(world, measure_block=block_side)["dissimilarity"]
        assert got == pytest.approx(dissimilarity(world, block_side), rel=1e-12, abs=1e-15), world.shape


def test_similar_by_color_averages_each_colors_agents(saved_worlds):
    for world in saved_worlds:
        m = qv.measures(world, by_color=True)
        assert list(m) == list(MEASURE_COLUMNS) + list(COLOR_SIMILAR_COLUMNS)
        agent = (world >= CYAN) & (world <= SILVER)
        agent_neighbors = sum(np.roll(agent, (-dy, -dx), axis=(0, 1)).astype(int) for dx, dy in NEAR["moore"])
        for code, name in zip((CYAN, MAGENTA, YELLOW, SILVER), COLOR_SIMILAR_COLUMNS):
            counted = (world == code) & (agent_neighbors > 0)
            shares = near(world, code, "moore")[counted] / agent_neighbors[counted]
            assert m[name] == pytest.approx(shares.mean() if shares.size else 0.0, rel=1e-12), name
        assert "similar_cyan" not in qv.measures(world)


def test_the_clis_rows_pythons_rows_a_sweeps_rows_and_the_summary_give_the_same_values(cli, tmp_path):
    settings = dict(seed=7, preset=3, rule=14, preference=4, shape="vonneumann")
    options = ["--seed", "7", "--preset", "3", "--rule", "14", "--preference", "4", "--shape", "vonneumann", "--frames", "12"]
    said = cli(*options, "--measure-every", "4", "--measure-start", "--measures-by-color", "--measure-block", "8", "--csv", "-",
               "--summary", str(tmp_path / "run.json"), "--quiet")
    rows = csv_records(said.stdout)
    sim = qv.Simulation(**settings)
    result = sim.run(12, measure_every=4, by_color=True, measure_block=8)
    assert result.records() == rows
    names = list(MEASURE_COLUMNS) + list(COLOR_SIMILAR_COLUMNS)
    last = {name: rows[-1][name] for name in names}
    summary = json.loads((tmp_path / "run.json").read_text())
    assert summary["measures"] == last == sim.measures(by_color=True, measure_block=8)
    assert summary["settings"]["measure_block"] == 8 and summary["settings"]["measures_by_color"] is True
    runs, frames = qv.sweep(seeds=7, preset=3, rules=14, preference=4, shape="vonneumann", frames=12, measure_every=4, by_color=True,
                            measure_block=8)
    assert {name: runs[0][name] for name in names} == last
    measured = [{name: row[name] for name in ["frame"] + names} for row in rows if row["similar"] is not None]
    assert [{name: row[name] for name in ["frame"] + names} for row in frames] == measured
    # The CLI's sweep writes what Python's gives.
    printed = cli("sweep", "--seeds", "7", "--preset", "3", "--rules", "14", "--preference", "4", "--shape", "vonneumann", "--frames", "12",
                  "--measures-by-color", "--measure-block", "8", "--quiet").stdout
    assert sweep_records(printed)[0] == {k: v for k, v in runs[0].items()}
    # A replay of the summary writes the same rows.
    again = cli("--replay", str(tmp_path / "run.json"), "--csv", "-", "--quiet").stdout
    assert again == said.stdout


@pytest.mark.parametrize("arguments, message", [
    (dict(measure_block=0), "measure_block: 0 is outside 1..16384"),
    (dict(by_color="yes"), "by_color: needs True or False"),
])
def test_a_measures_choice_is_refused_with_its_name(arguments, message):
    with pytest.raises((qv.BadSetting, TypeError), match=message):
        qv.measures(np.zeros((20, 20), np.uint8), **arguments)
    with pytest.raises((qv.BadSetting, TypeError), match=message):
        qv.Simulation(seed=1).measures(**arguments)
    with pytest.raises((qv.BadSetting, TypeError), match=message):
        qv.Simulation(seed=1).run(3, measure_every=1, **arguments)
    with pytest.raises((qv.BadSetting, TypeError), match=message):
        qv.sweep(frames=1, **arguments)


def stub_measures():
    """The measures the type stub's TypedDicts list: name -> (type, whether by color)."""
    import ast
    import pathlib

    stub = ast.parse((pathlib.Path(qv.__file__).with_name("__init__.pyi")).read_text())
    listed = {}
    for node in stub.body:
        if isinstance(node, ast.ClassDef) and node.name in ("_BaseMeasures", "_Measures"):
            for field in node.body:
                if isinstance(field, ast.AnnAssign):
                    listed[field.target.id] = (field.annotation.id, node.name == "_Measures")
    return listed


def test_every_door_gives_the_measures_of_the_one_table(cli):
    table = [(name, kind, by_color) for name, kind, _, by_color in qv.MEASURES]
    assert len({name for name, _, _ in table}) == len(table) and {kind for _, kind, _ in table} <= {"count", "share"}
    plain = [name for name, _, by_color in table if not by_color]
    colored = [name for name, _, by_color in table if by_color]
    python_type = {"count": int, "share": float}
    numpy_kind = {"count": "i", "share": "f"}
    assert (MEASURE_COLUMNS, COLOR_SIMILAR_COLUMNS) == (tuple(plain), tuple(colored))
    assert stub_measures() == {name: (python_type[kind].__name__, by_color) for name, kind, by_color in table}

    sim = qv.Simulation(seed=2)
    measured = sim.measures(by_color=True)
    assert list(measured) == plain + colored
    assert all(type(measured[name]) is python_type[kind] for name, kind, _ in table)
    assert list(sim.measures()) == plain and list(qv.measures(sim.world)) == plain
    result = sim.run(3, measure_every=1, by_color=True)
    assert list(result.measures) == ["frame"] + plain + colored
    assert all(result.measures[name].dtype.kind == numpy_kind[kind] for name, kind, _ in table)
    assert sorted(sim.summary()["measures"]) == sorted(plain + colored)  # a JSON object, its keys in order of name
    runs, frames = qv.sweep(frames=2, measure_every=1, by_color=True)
    for row in (runs[0], frames[0]):
        assert [name for name in row if name in measured] == plain + colored
        assert all(type(row[name]) is python_type[kind] for name, kind, _ in table)
    header = cli("--frames", "1", "--measures-by-color", "--csv", "-").stdout.splitlines()[0].split(",")
    assert header == ["frame", "cyan", "magenta", "yellow", "silver", "all"] + plain + colored
    sweep_header = cli("sweep", "--frames", "1", "--measures-by-color", "--quiet").stdout.splitlines()[0].split(",")
    assert [name for name in sweep_header if name in measured] == plain + colored
    # The help texts list each measure; Python's says what each is.
    assert ",".join(plain) in cli("--help").stdout and ",".join(colored) in cli("--help").stdout
    for name, _, help_text, _ in qv.MEASURES:
        assert f"{name}: {help_text}" in qv.Simulation.measures.__doc__
    assert ", ".join(plain) in qv.Simulation.run.__doc__ and ", ".join(plain) in qv.sweep.__doc__
