"""Worlds of other sides than the window's 200, from Python and from quorvale-cli."""
import copy
import pickle

import numpy as np
import pytest

import quorvale as qv
from conftest import csv_records, sweep_records


@pytest.mark.parametrize("side, settings", [(16, dict(mobility=1)), (48, dict(rule=13, mobility=6)), (201, dict(rule=4, apply_to="home"))])
def test_a_side_gives_the_clis_world_and_rows(cli, tmp_path, side, settings):
    sim = qv.Simulation(seed=5, side=side, **settings)
    result = sim.run(6, measure_every=2)
    assert sim.world.shape == (side, side)
    options = [f"--{k.replace('_', '-')}={v}" for k, v in settings.items()]
    saved = tmp_path / "end.npy"
    rows = csv_records(cli("--seed", "5", "--side", str(side), "--frames", "6", "--measure-every", "2", "--measure-start", "--csv", "-",
                           "--save", str(saved), *options).stdout)
    assert np.array_equal(np.load(saved), sim.world)
    assert rows == result.records()
    assert [int(r["all"]) for r in rows[1:]] == [int(m[4]) for m in result.moves]
    assert [float(r["similar"]) for r in rows if r["similar"]] == list(result.measures["similar"][~np.isnan(result.measures["similar"])])
    # The summary Python writes replays to the same World.
    sim2 = qv.Simulation(seed=9, side=side, **settings)
    sim2.run(3)
    sim2.save_summary(tmp_path / "run.json")
    replayed = tmp_path / "replayed.txt"
    cli("--replay", str(tmp_path / "run.json"), "--save", str(replayed))
    assert np.array_equal(qv.Simulation(open=replayed).world, sim2.world)


def test_a_copy_and_a_pickle_of_another_side_continue_as_the_original():
    sim = qv.Simulation(seed=3, side=33, mobility=2)
    sim.run(4)
    branches = [sim.copy(), copy.deepcopy(sim), pickle.loads(pickle.dumps(sim))]
    sim.run(5)
    for branch in branches:
        branch.run(5)
        assert np.array_equal(branch.world, sim.world)
        assert branch.frame_number == sim.frame_number


def test_a_world_of_another_side_is_refused_naming_both_sides(tmp_path):
    sim = qv.Simulation(seed=1, side=40)
    with pytest.raises(qv.BadSetting, match="needs a 40 x 40 array"):
        sim.world = np.zeros((200, 200), np.uint8)
    qv.Simulation(seed=1, side=50).save(tmp_path / "w50.txt")
    with pytest.raises(qv.FileFailure, match="a world of side 50, not of side 40"):
        sim.open(tmp_path / "w50.txt")
    with pytest.raises(qv.BadSetting, match="side: 15 is outside 16..16384"):
        qv.Simulation(side=15)
    assert qv.Simulation(open=tmp_path / "w50.txt").world.shape == (50, 50)


def test_a_sweep_over_sides_gives_the_clis_rows_with_a_side_column(cli):
    rows = qv.sweep(side=[16, 48], rules=[0, 13], seeds=range(1, 3), frames=5, jobs=2)
    printed_text = cli("sweep", "--side", "16,48", "--rules", "0,13", "--seeds", "1-2", "--frames", "5", "--quiet").stdout
    assert [r["side"] for r in rows] == [16] * 4 + [48] * 4
    assert rows == sweep_records(printed_text)
    assert qv.sweep(frames=2)[0]["side"] == 200, "Python's rows always name the side"


def test_a_sweep_from_worlds_runs_at_their_side_only():
    town = qv.Simulation(seed=2, side=40).world
    rows = qv.sweep(side=40, worlds={"town": town}, seeds=[1, 2], frames=3)
    assert [(r["side"], r["start"]) for r in rows] == [(40, "town"), (40, "town")]
    alone = qv.Simulation(seed=1, side=40, world=town)
    alone.run(3)
    assert qv.measures(alone.world)["similar"] == rows[0]["similar"]
    with pytest.raises(qv.BadSetting, match="needs a 48 x 48 array"):
        qv.sweep(side=48, worlds=[town], frames=1)
    with pytest.raises(qv.BadSetting, match=r"side: a sweep that starts from a World \(0, of side 40\) runs at that side only, not at 2 sides"):
        qv.sweep(side=[40, 48], worlds=[town], frames=1)


def test_a_world_bigger_than_the_memory_left_raises_memory_error():
    # In a child process with its address space limited: a Simulation too big raises MemoryError,
    # and a sweep that meets one keeps the rows of the runs that fit and names those left out.
    import resource
    import subprocess
    import sys

    code = """
import quorvale as qv
try:
    qv.Simulation(side=16384)
except MemoryError as e:
    print("simulation:", e)
try:
    qv.sweep(side=[32, 16384], seeds=[1, 2], frames=1, jobs=2)
except MemoryError as e:
    print("sweep:", e, [r["side"] for r in e.rows], sorted(e.cut_off + list(e.not_started)))
"""
    limit = 1500 << 20

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, preexec_fn=limited, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "simulation: not enough memory: a World takes 6 to 10 bytes a cell"
    assert lines[1] == ("sweep: not enough memory for a run of the sweep: a World takes 6 to 10 bytes a cell (1.6 to 2.7 GB at side 16384), "
                        "and each of a sweep's jobs holds one [32, 32] [2, 3]")


def _lines(world, per_line, end):
    values = [str(v) for v in world.T.ravel()]  # column by column, as world files run
    return "".join(v + (end if (i % per_line) == per_line - 1 else " ") for i, v in enumerate(values))


@pytest.mark.parametrize(
    "name, per_line, end",
    [("one line", 40000, " "), ("300 values a line", 300, "\r\n"), ("17 values a line", 17, "\n"), ("CR alone", 200, " \r")],
)
def test_a_200_by_200_world_file_opens_however_its_lines_run(tmp_path, name, per_line, end):
    world = np.random.default_rng(3).integers(0, 6, (200, 200)).astype(np.uint8)
    path = tmp_path / "world.txt"
    path.write_text(_lines(world, per_line, end), newline="")
    sim = qv.Simulation(open=path)
    assert np.array_equal(sim.world, world), name
    again = qv.Simulation(seed=1)
    again.open(path)
    assert np.array_equal(again.world, world), name


def test_a_file_whose_first_line_tells_a_side_its_values_do_not_make_says_so(tmp_path):
    world = np.random.default_rng(4).integers(0, 6, (200, 200)).astype(np.uint8)
    path = tmp_path / "world.txt"
    path.write_text(_lines(world, 300, "\n") + "1 2 3 ", newline="")
    with pytest.raises(qv.FileFailure, match=r"its first line holds 300 values, a world of side 300, but the file ends after 40003 values"):
        qv.Simulation(open=path)
