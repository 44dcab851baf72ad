"""A study's tools: measures over a Run, any world's measures, branching, and what a Run's
result holds however the Run ends."""

import copy
import hashlib
import json
import os
import pickle
import signal

import numpy as np
import pandas
import pytest

import quorvale as qv
from conftest import csv_records
from quorvale._results import COLOR_SIMILAR_COLUMNS, MEASURE_COLUMNS


@pytest.mark.parametrize(
    "settings, options, frames, every",
    [
        (dict(seed=3), [], 25, 10),  # the last frame (25) is measured though 25 % 10 != 0
        (dict(seed=5, preset=1, rule=13, preference=5, mobility=6), ["--preset", "1", "--rule", "13", "--preference", "5", "--mobility", "6"], 12, 1),
        (dict(seed=2, percent=(2, 2, 0, 0), rule=0, preference=0), ["--percent", "2,2,0,0", "--preference", "0"], 50, 4),  # ends without a move
    ],
)
def test_measures_over_a_run_are_the_clis_rows(cli, settings, options, frames, every):
    # A Run's series starts where the Run does: the CLI's --measure-start.
    result = qv.Simulation(**settings).run(frames, measure_every=every)
    said = cli("--seed", str(settings["seed"]), *options, "--frames", str(frames), "--measure-every", str(every), "--measure-start",
               "--csv", "-", "--quiet")
    rows = csv_records(said.stdout)
    assert result.records() == rows
    assert list(result.columns) == said.stdout.splitlines()[0].split(",")
    assert result.records()[-1]["similar"] is not None, "the last frame is measured"
    assert result.start == 0 and rows[0]["frame"] == 0 and rows[0]["all"] is None and rows[0]["similar"] is not None

    table = result.to_frame()
    assert list(table.columns) == list(result.columns)
    expected = pandas.DataFrame(rows)
    for name in table.columns:
        assert table[name].astype("float64").equals(expected[name].astype("float64")), name
    measured = result.measures
    assert list(measured["frame"]) == [row["frame"] for row in rows if row["similar"] is not None]
    assert measured["clusters"].dtype == np.int64 and measured["similar"].dtype == np.float64


def test_a_result_stands_for_its_moves_as_before():
    sim, same = qv.Simulation(seed=8), qv.Simulation(seed=8)
    result = sim.run(30)
    moves = np.array([same.step() for _ in range(30)])
    assert np.array_equal(result, moves) and (result == moves).all()
    assert result.shape == (30, 5) and result.dtype == np.int64 and len(result) == 30
    assert result[-1, 4] == moves[-1, 4] and list(result.sum(axis=0)) == list(moves.sum(axis=0))
    assert list(result.frame) == list(range(1, 31)) and result.end == "limit" and result.measures is None
    assert "measures" not in result.records()[0]


@pytest.mark.parametrize("every", [None, 7])
def test_keep_moves_false_keeps_the_measured_frames_and_the_last(every):
    whole = qv.Simulation(seed=6).run(40, measure_every=every)
    lean = qv.Simulation(seed=6).run(40, measure_every=every, keep_moves=False)
    kept = [row for row in whole.records() if row.get("similar") is not None or row["frame"] == 40]
    assert lean.records() == kept
    assert len(lean) == (1 if every is None else 6)


def test_an_interruption_carries_the_finished_frames():
    def fails_at_four(sim, moves):
        if sim.frame_number == 4:
            raise LookupError("at four")

    sim = qv.Simulation(seed=9)
    with pytest.raises(LookupError) as raised:
        sim.run(50, callback=fails_at_four, measure_every=3)
    result = raised.value.result
    plain = qv.Simulation(seed=9).run(4, measure_every=3)
    assert result.end == "stop" and result.records() == plain.records()
    assert sim.frame_number == 4


@pytest.mark.parametrize("stop_at", [3, 7, 10])
def test_reporters_report_the_frame_ctrl_c_stops_a_run_at(stop_at):
    # Ctrl-C stops the Run after the frame it comes in, which is measured as every last frame is:
    # the reporters report it too, as they do a failure of the callback's own.
    def interrupt(sim, moves):
        if sim.frame_number == stop_at:
            os.kill(os.getpid(), signal.SIGINT)

    sim = qv.Simulation(seed=9)
    with pytest.raises(KeyboardInterrupt) as raised:
        sim.run(50, callback=interrupt, measure_every=7, reporters={"population": lambda s: s.population})
    measures = raised.value.result.measures
    assert list(measures["frame"]) == sorted({0, *range(7, stop_at + 1, 7), stop_at})
    assert list(measures["population"]) == [sim.population] * len(measures["frame"])


def branch_point(rule):
    sim = qv.Simulation(seed=11, rule=rule, preset=3, mobility=6 if rule == 4 else 0)
    sim.run(60)
    return sim


@pytest.mark.parametrize("rule", [0, 4, 14])
@pytest.mark.parametrize("branch", [
    lambda sim: sim.copy(),
    lambda sim: copy.copy(sim),
    lambda sim: copy.deepcopy(sim),
    lambda sim: pickle.loads(pickle.dumps(sim)),
], ids=["copy", "copy.copy", "copy.deepcopy", "pickle"])
def test_a_branch_continues_exactly_as_the_original(rule, branch):
    original = branch_point(rule)
    other = branch(original)
    assert other is not original
    assert (other.frame_number, other.seed, other.population, other.rule, other.mobility) == \
        (original.frame_number, original.seed, original.population, original.rule, original.mobility)
    assert np.array_equal(other.world, original.world)
    ahead, behind = original.run(40, measure_every=10), other.run(40, measure_every=10)
    assert ahead.records() == behind.records()
    assert np.array_equal(other.world, original.world)
    assert other.end == original.end


def test_a_branch_under_other_settings_leaves_the_original_alone():
    sim = branch_point(0)
    reference = branch_point(0)
    branch = sim.copy()
    branch.preference = 6
    branch.run(30)
    sim.run(30)
    reference.run(30)
    assert np.array_equal(sim.world, reference.world)
    assert not np.array_equal(branch.world, sim.world)
    assert (branch.preference, sim.preference) == (6, 3)


def test_a_world_start_is_the_world_file_start(cli, tmp_path):
    city = np.zeros((200, 200), np.int8)
    city[20:180, 20:180] = np.random.default_rng(4).integers(0, 5, (160, 160))
    city[100, :] = 5
    path = tmp_path / "city.txt"
    qv.Simulation(seed=1, world=city).save(path)
    from_array = qv.Simulation(seed=7, world=city, rule=13)
    assert np.array_equal(from_array.world, city) and from_array.frame_number == 0
    assert from_array.population == np.count_nonzero((city >= 1) & (city <= 4))
    result = from_array.run(20, measure_every=5)
    said = cli("--seed", "7", "--open", str(path), "--rule", "13", "--frames", "20", "--measure-every", "5", "--measure-start", "--csv", "-",
               "--quiet")
    assert result.records() == csv_records(said.stdout)
    with pytest.raises(qv.BadSetting, match="world excludes preset"):
        qv.Simulation(world=city, preset=1)
    with pytest.raises(qv.BadSetting, match="open excludes world"):
        qv.Simulation(world=city, open=path)
    with pytest.raises(qv.BadSetting, match="world: 7 at row 0, column 0"):
        qv.Simulation(world=np.full((200, 200), 7))


def start_kinds(folder):
    """Every way a Simulation can start, each with the arguments that make it."""
    from conftest import bmp_24

    city = np.random.default_rng(4).integers(0, 6, (40, 40)).astype(np.uint8)
    qv.Simulation(seed=1, world=city).save(folder / "city.txt")
    qv.Simulation(seed=1, world=city).save(folder / "city.npy")
    bmp_24(folder / "map.bmp", lambda x, y: (255, 255, 255) if x == 60 else (0, 255, 255) if (x + y) % 3 == 0 else (200, 10, 0))

    def put_in_place(sim):
        sim.world = city

    return [
        ("preset", dict(preset=2, side=40), None),
        ("percent", dict(percent=(20, 20, 10, 5), side=40), None),
        ("world file", dict(open=folder / "city.txt"), None),
        ("numpy world file", dict(open=folder / "city.npy"), None),
        ("array", dict(world=city), None),
        ("array put in place of a fill", dict(preset=1, side=40), put_in_place),
        ("array put in place of a world file", dict(open=folder / "city.txt"), lambda sim: sim.paint(3, 4, 5, 2)),
        ("bitmap", dict(preset=3, bitmap=folder / "map.bmp", rule=18), None),
        ("bitmap's World", dict(bitmap=folder / "map.bmp", bitmap_world=True, rule=1), None),
    ]


@pytest.mark.parametrize("kind", range(9), ids=lambda k: ["preset", "percent", "file", "npy", "array", "array-fill", "array-file", "bitmap",
                                                          "bitmap-world"][k])
def test_every_kind_of_start_replays_from_its_summary(cli, tmp_path, kind):
    name, arguments, before_the_first_frame = start_kinds(tmp_path)[kind]
    sim = qv.Simulation(seed=6, **arguments)
    if before_the_first_frame:
        before_the_first_frame(sim)
    result = sim.run(6, measure_every=3)
    sim.save_summary(tmp_path / "run.json")
    assert "not_replayable" not in sim.summary(), name
    said, rows = replayed(cli, tmp_path / "run.json", tmp_path)
    assert said.returncode == 0, said.stderr
    assert rows == result.records(), name
    # A pickle's record of the start says the same.
    again = pickle.loads(pickle.dumps(sim))
    assert again.summary()["settings"] == sim.summary()["settings"], name


def test_any_worlds_measures_are_the_simulations():
    sim = qv.Simulation(seed=12, preset=2)
    sim.run(25)
    for world in (sim.world, sim.world.astype(np.int64).tolist(), sim.world.T.copy().T):
        assert qv.measures(world) == sim.measures()
    # A known world: two vertical halves, cyan and magenta, with an empty column between them.
    halves = np.zeros((200, 200), np.uint8)
    halves[:, 1:100], halves[:, 101:200] = 1, 2
    m = qv.measures(halves)
    assert m["clusters"] == 2 and isinstance(m["clusters"], int)
    assert (m["similar"], m["largest"], m["interface"]) == (1.0, 0.5, 0.0)
    # Any side a World may have, measured as the Simulation of that side measures itself.
    small = qv.Simulation(seed=3, side=37)
    small.run(4)
    assert qv.measures(small.world) == small.measures()
    for shape in ((10, 10), (40, 41), (200,)):
        with pytest.raises(qv.BadSetting, match=r"N x N \(N 16\.\.16384\)"):
            qv.measures(np.zeros(shape, np.uint8))


def test_a_notebook_shows_the_window_colors(cli):
    import io

    import matplotlib.image

    sim = qv.Simulation(seed=3, rule=13, preference=5)
    sim.run(5)
    shown = matplotlib.image.imread(io.BytesIO(sim._repr_png_()), format="png")
    assert np.array_equal((shown[..., :3] * 255).round().astype(np.uint8), sim.picture())
    assert repr(sim) == f"<quorvale.Simulation seed=3 rule=13 preference=5 frame=5 population={sim.population}>"

    colors = qv.colormap()(np.arange(6) / 5)[:, :3]
    picture = sim.picture()
    for r, c in [(0, 0), (50, 120), (199, 7)]:
        assert tuple((colors[sim.world[r, c]] * 255).round().astype(int)) == tuple(picture[2 * r, 2 * c])

    assert len(qv.RULES) == 20 and qv.RULES[13].startswith("13) ")
    said = json.loads(cli("--frames", "1", "--summary", "-", "--quiet").stdout)
    assert qv.build == said["version"] and qv.build["quorvale"] == qv.__version__


def replayed(cli, summary, tmp_path):
    out = tmp_path / "replayed.csv"
    said = cli("--replay", str(summary), "--csv", str(out), "--quiet", check=False)
    return said, (csv_records(out.read_text()) if said.returncode == 0 else None)


def test_a_summary_is_the_clis_and_replays_to_the_same_rows(cli, tmp_path):
    sim = qv.Simulation(seed=5, preset=1, rule=13, preference=5)
    result = sim.run(40, measure_every=5)
    mine = sim.summary()
    theirs = json.loads(cli("--seed", "5", "--preset", "1", "--rule", "13", "--preference", "5", "--frames", "40",
                            "--measure-every", "5", "--measure-start", "--summary", "-", "--quiet").stdout)
    for timing in ("seconds", "attempts_per_second"):
        assert mine.pop(timing) > 0 and theirs.pop(timing) > 0
    assert mine == theirs
    sim.save_summary(tmp_path / "run.json")
    said, rows = replayed(cli, tmp_path / "run.json", tmp_path)
    assert said.returncode == 0, said.stderr
    assert rows == result.records()


@pytest.mark.parametrize("runs", [[25], [10, 15], [1, 1, 23]])
def test_runs_in_several_calls_replay_as_one(cli, tmp_path, runs):
    sim = qv.Simulation(seed=9, rule=14, mobility=6)
    records = [row for frames in runs for row in sim.run(frames).records()]
    sim.save_summary(tmp_path / "run.json")
    assert replayed(cli, tmp_path / "run.json", tmp_path)[1] == records
    assert sim.summary()["frames"] == 25 and "not_replayable" not in sim.summary()


@pytest.mark.parametrize("calls, measured_frames", [
    ([("step", 3), ("run", 50, 5)], [3, *range(5, 51, 5), 53]),
    ([("run", 12, 5), ("run", 12, 5)], [0, 5, 10, 12, 15, 20, 24]),
    ([("run", 100, 5), ("run", 100, None)], list(range(0, 101, 5))),
    ([("run", 7, None), ("step", 1), ("run", 20, 3), ("run", 5, 2)], [8, 9, 12, 15, 18, 21, 24, 27, 28, 30, 32, 33]),
    # Runs that measured in other ways: each span is replayed with its own blocks and colors.
    ([("run", 10, 5, dict(measure_block=4)), ("run", 10, 5, dict(measure_block=20, by_color=True))], [0, 5, 10, 15, 20]),
    ([("run", 6, 3, dict(by_color=True)), ("step", 2), ("run", 6, 2, dict(measure_block=7))], [0, 3, 6, 8, 10, 12, 14]),
])
def test_a_session_of_steps_and_measured_runs_replays_to_the_same_measured_rows(cli, tmp_path, calls, measured_frames):
    # Each Run measures where it starts, the frames K divides, counted from the start, and its own
    # last frame; a pickle taken between two calls carries how the frames so far were measured.
    sim = qv.Simulation(seed=4, rule=13, preference=4)
    measured = {}

    def measures(row):
        return {name: row.get(name) for name in MEASURE_COLUMNS + COLOR_SIMILAR_COLUMNS}

    for k, call in enumerate(calls):
        if call[0] == "step":
            for _ in range(call[1]):
                sim.step()
        else:
            result = sim.run(call[1], measure_every=call[2], **(call[3] if len(call) > 3 else {}))
            # The World a Run started from is the last frame's before it, measured as that Run did.
            for row in result.records():
                if row.get("similar") is not None:
                    measured.setdefault(row["frame"], measures(row))
        if k == 0:
            sim = pickle.loads(pickle.dumps(sim))
    assert sorted(measured) == measured_frames
    sim.save_summary(tmp_path / "run.json")
    assert "not_replayable" not in sim.summary()
    said, rows = replayed(cli, tmp_path / "run.json", tmp_path)
    assert said.returncode == 0, said.stderr
    assert {row["frame"]: measures(row) for row in rows if row.get("similar") is not None} == measured
    assert len([row for row in rows if row["all"] is not None]) == sim.frame_number


def test_a_run_that_settles_where_it_starts_is_recorded_and_replayed_so(cli, tmp_path):
    sim = qv.Simulation(seed=4)
    result = sim.run(5, measure_every=1, until=lambda measures: True)
    assert (sim.end, result.end, sim.frame_number) == ("settled", "settled", 0)
    summary = sim.summary()
    assert (summary["end"], summary["frames"]) == ("settled", 0)
    sim.save_summary(tmp_path / "run.json")
    said = cli("--replay", str(tmp_path / "run.json"), "--csv", str(tmp_path / "rows.csv"), "--summary", "-", "--quiet")
    assert json.loads(said.stdout)["end"] == "settled"
    assert csv_records((tmp_path / "rows.csv").read_text()) == result.records()


def test_a_world_given_as_an_array_is_saved_beside_its_summary(cli, tmp_path):
    city = np.random.default_rng(2).integers(0, 6, (200, 200))
    sim = qv.Simulation(seed=3, world=city, rule=0)
    records = sim.run(30, callback=lambda s, moves: s.frame_number == 12 and s.stop()).records()
    assert sim.summary()["settings"]["open"]["path"] is None and sim.summary()["end"] == "stop"
    sim.save_summary(tmp_path / "city.json")
    beside = tmp_path / "city.world.txt"
    assert np.array_equal(qv.Simulation(seed=1, open=beside).world, city)
    assert sim.summary()["settings"]["open"]["sha256"] == hashlib.sha256(beside.read_bytes()).hexdigest()
    saved = json.loads((tmp_path / "city.json").read_text())
    assert saved["settings"]["open"]["path"] == str(beside)
    said, rows = replayed(cli, tmp_path / "city.json", tmp_path)
    assert said.returncode == 0, said.stderr
    assert rows == records and len(rows) == 12


@pytest.mark.parametrize("change, why", [
    (lambda s: s.paint(3, 4, 1), "the World was painted at frame 3"),
    (lambda s: setattr(s, "preference", 5), "the preference was changed at frame 3"),
    (lambda s: setattr(s, "world", s.world.copy()), "the World was assigned at frame 3"),
])
def test_what_a_summary_cannot_replay_is_said_and_refused(cli, tmp_path, change, why):
    sim = qv.Simulation(seed=4)
    sim.run(3)
    change(sim)
    sim.run(2)
    assert sim.summary()["not_replayable"] == why
    sim.save_summary(tmp_path / "run.json")
    said, _ = replayed(cli, tmp_path / "run.json", tmp_path)
    assert said.returncode == 1 and f"cannot replay it: {why}" in said.stderr


def test_settings_chosen_before_the_first_frame_are_the_runs(cli, tmp_path):
    sim = qv.Simulation(seed=4)
    sim.rule, sim.shape, sim.preference = 13, "tong", 6
    records = sim.run(8).records()
    summary = sim.summary()
    assert "not_replayable" not in summary and summary["settings"]["rule"] == 13 and summary["settings"]["shape"] == "tong"
    sim.save_summary(tmp_path / "run.json")
    assert replayed(cli, tmp_path / "run.json", tmp_path)[1] == records


def test_a_branch_keeps_where_it_came_from(cli, tmp_path):
    sim = qv.Simulation(seed=6, percent=(30, 30, 20, 5), rule=4)
    sim.run(10)
    for branch in (sim.copy(), pickle.loads(pickle.dumps(sim))):
        first = branch.run(5).records()
        branch.save_summary(tmp_path / "branch.json")
        whole = qv.Simulation(seed=6, percent=(30, 30, 20, 5), rule=4).run(15).records()
        assert replayed(cli, tmp_path / "branch.json", tmp_path)[1] == whole and whole[-5:] == first
    city = np.zeros((200, 200), np.uint8)
    city[::2, ::3] = 2
    kept = pickle.loads(pickle.dumps(qv.Simulation(seed=1, world=city)))
    assert kept.summary()["settings"]["open"]["sha256"] == qv.Simulation(seed=1, world=city).summary()["settings"]["open"]["sha256"]


@pytest.mark.parametrize("start, change", [
    (dict(seed=8, preset=2), lambda s, city: setattr(s, "world", city)),
    (dict(seed=8, percent=(20, 20, 20, 10)), lambda s, city: (setattr(s, "world", city), s.paint(10, 20, 5, 3))),
    (dict(seed=8, preset=1), lambda s, city: s.paint(100, 100, 0, 10)),
], ids=["assigned after a preset", "assigned and painted after percentages", "painted"])
def test_a_world_put_in_place_before_the_first_frame_is_part_of_the_start(cli, tmp_path, start, change):
    city = np.random.default_rng(5).integers(0, 6, (200, 200))
    sim = qv.Simulation(rule=13, **start)
    change(sim, city)
    before = sim.summary()["settings"]
    assert before["open"]["after_fill"] is True and ("preset" in before) != ("percent" in before)
    records = sim.run(15, measure_every=5).records()
    assert "not_replayable" not in sim.summary()
    sim.save_summary(tmp_path / "run.json")
    assert np.array_equal(qv.Simulation(seed=1, open=tmp_path / "run.world.txt").world.shape, (200, 200))
    said, rows = replayed(cli, tmp_path / "run.json", tmp_path)
    assert said.returncode == 0, said.stderr
    assert rows == records
    # A pickle made before the first frame keeps the start's World to compare with.
    again = qv.Simulation(rule=13, **start)
    change(again, city)
    assert pickle.loads(pickle.dumps(again)).summary()["settings"] == before


def test_a_world_file_start_painted_before_the_first_frame_replays(cli, tmp_path):
    path = tmp_path / "start.txt"
    qv.Simulation(seed=2, preset=3).save(path)
    sim = qv.Simulation(seed=4, open=path)
    sim.paint(50, 60, 5, 4)
    settings = sim.summary()["settings"]
    assert "after_fill" not in settings["open"] and "preset" not in settings
    records = sim.run(10).records()
    sim.save_summary(tmp_path / "painted.json")
    assert replayed(cli, tmp_path / "painted.json", tmp_path)[1] == records
