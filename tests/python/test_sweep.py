import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import quorvale as qv
from conftest import bmp_24, sweep_records

RUN_COLUMNS = ["side", "rule", "preference", "mobility", "shape", "apply_to", "preset", "start", "seed"]
MEASURES = ["similar", "interface", "clusters", "largest", "unhappy", "dissimilarity", "similar_pooled"]
POPULATION = ["population", "agents_cyan", "agents_magenta", "agents_yellow", "agents_silver"]
COLUMNS = RUN_COLUMNS + ["end", "frames", "last_moves"] + MEASURES + POPULATION
# The CLI names a run's side and start only where the sweep needs them.
CLI_COLUMNS = [name for name in COLUMNS if name not in ("side", "start")]


def read_rows(text):
    """The CLI's sweep CSV as the dicts Python gives: the shares read back exactly."""
    return sweep_records(text)


@pytest.mark.parametrize(
    "arguments, options",
    [
        (dict(rules=[0, 13], preference=range(3, 5), seeds=range(1, 3), frames=15, jobs=2),
         ["--rules", "0,13", "--preference", "3-4", "--seeds", "1-2", "--frames", "15", "--jobs", "2"]),
        (dict(rules="4", mobility=[0, 6], shape="tong,vonneumann", apply_to=["home"], preset=3, seeds=5, frames=10, jobs=1),
         ["--rules", "4", "--mobility", "0,6", "--shape", "tong,vonneumann", "--apply-to", "home", "--preset", "3",
          "--seeds", "5", "--frames", "10", "--jobs", "1"]),
        (dict(seeds=range(1, 7), frames=5, shard=(2, 3)), ["--seeds", "1-6", "--frames", "5", "--shard", "2/3"]),
    ],
)
def test_a_sweep_gives_the_clis_rows_whatever_the_jobs(cli, arguments, options):
    rows = qv.sweep(**arguments)
    said = cli("sweep", *options, "--quiet")
    assert said.stdout.splitlines()[0] == ",".join(CLI_COLUMNS)
    assert read_rows(said.stdout) == rows
    assert list(rows[0]) == COLUMNS
    assert qv.sweep(**{**arguments, "jobs": 3}) == rows


def test_a_huge_range_of_seeds_is_never_listed():
    rows = qv.sweep(seeds=range(2**62, 2**62 + 1), frames=1)
    assert [row["seed"] for row in rows] == [2**62]


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(rules=[0, 20]), "rules: 20 is outside 0..19"),
        (dict(preference="3-"), "preference:"),
        (dict(mobility=[]), "mobility: the list is empty"),
        (dict(shape="moore,hex"), 'shape: "hex" is none of'),
        (dict(jobs=0), "jobs: 0 is outside 1..256"),
        (dict(shard=(4, 3)), "shard: 4 is outside 1..3"),
        (dict(frames=-1), "frames: -1 is outside"),
    ],
)
def test_bad_sweep_arguments_raise_before_anything_runs(arguments, message):
    with pytest.raises(ValueError, match=message):
        qv.sweep(**arguments)


def test_a_sweep_as_a_data_frame():
    pandas = pytest.importorskip("pandas")
    frame = qv.sweep(rules=[0, 4], frames=3, as_frame=True)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == COLUMNS and frame["rule"].tolist() == [0, 4]


def test_ctrl_c_stops_a_sweep_and_keeps_the_finished_rows():
    script = textwrap.dedent(
        """
        import quorvale as qv
        print("running", flush=True)
        try:
            qv.sweep(seeds=range(1, 100_000), frames=20, jobs=2)
        except KeyboardInterrupt as stopped:
            # Finished rows in the sweep's order; a run cut off by the stop is left out.
            seeds = [row["seed"] for row in stopped.rows]
            whole = all(row["end"] == "limit" and row["frames"] == 20 for row in stopped.rows)
            # Every run is written, cut off or never started: the index of seed s is s - 1.
            accounted = sorted([s - 1 for s in seeds] + stopped.cut_off + list(stopped.not_started)) == list(range(99_999))
            print(len(seeds) > 0, seeds == sorted(set(seeds)), whole, accounted, flush=True)
        """
    )
    process = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "running\n"
    threading.Event().wait(1.5)
    process.send_signal(signal.SIGINT)
    out, _ = process.communicate(timeout=60)
    assert (process.returncode, out) == (0, "True True True True\n")


def city(seed):
    world = np.random.default_rng(seed).integers(0, 4, (200, 200), dtype=np.uint8)
    world[:, 100] = 5
    return world


def test_a_sweep_from_any_start_gives_the_clis_rows(cli, tmp_path):
    paths = [str(tmp_path / "north.txt"), str(tmp_path / "south, old.txt")]
    for k, path in enumerate(paths):
        qv.Simulation(seed=1, world=city(k)).save(path)
    options = ["--rules", "0,14", "--seeds", "3-4", "--frames", "12", "--quiet"]
    said = cli("sweep", *options, "--preset", "2", "--percent", "30,30,30,0", "--open", paths[0], "--open", paths[1])
    common = dict(rules=[0, 14], seeds=range(3, 5), frames=12)
    from_files = qv.sweep(preset=2, percent=(30, 30, 30, 0), open=paths, **common)
    assert read_rows(said.stdout) == from_files
    assert [row["start"] for row in from_files[:8:2]] == ["preset 2", "percent 30:30:30:0"] + paths
    # The same worlds given as arrays, named as the files were: the same rows.
    from_arrays = qv.sweep(preset=2, percent=[(30, 30, 30, 0)], worlds={paths[0]: city(0), paths[1]: city(1)}, **common)
    assert from_arrays == from_files
    # A sweep's run is the Simulation's Run from the same start.
    alone = qv.Simulation(seed=4, world=city(1), rule=14)
    alone.run(12)
    row = next(r for r in from_arrays if (r["start"], r["seed"], r["rule"]) == (paths[1], 4, 14))
    assert (row["frames"], {k: row[k] for k in alone.measures()}) == (alone.frame_number, alone.measures())


def test_measured_frames_of_a_sweep_are_the_clis_and_the_runs(cli, tmp_path):
    frames_csv = tmp_path / "frames.csv"
    said = cli("sweep", "--rules", "13", "--preference", "4-5", "--seeds", "1-2", "--frames", "10", "--measure-every", "4", "--measure-start",
               "--frames-out", str(frames_csv), "--quiet")
    result = qv.sweep(rules=13, preference=range(4, 6), seeds=[1, 2], frames=10, measure_every=4)
    runs, frames = result
    assert read_rows(said.stdout) == runs == result.runs
    cli_frames = sweep_records(frames_csv.read_text())
    assert frames == cli_frames
    # A run's series starts where the run does, without moves.
    assert [row["frame"] for row in frames[:4]] == [0, 4, 8, 10] and frames[0]["all"] is None
    # Each run's measured frames are its Simulation's measured frames.
    alone = qv.Simulation(seed=2, rule=13, preference=5).run(10, measure_every=4)
    mine = [{k: v for k, v in row.items() if k not in RUN_COLUMNS} for row in frames if (row["seed"], row["preference"]) == (2, 5)]
    assert mine == [row for row in alone.records() if row["similar"] is not None]

    tables = qv.sweep(rules=13, preference=range(4, 6), seeds=[1, 2], frames=10, measure_every=4, as_frame=True)
    assert list(tables.frames.columns) == list(frames[0]) and len(tables.runs) == 4


def test_a_sweep_imports_a_bitmap_into_every_run(cli, tmp_path):
    picture = tmp_path / "map.bmp"
    bmp_24(picture, lambda x, y: (255, 255, 255) if x == 50 else (0, 255, 255) if (x * y) % 3 == 0 else (0, 0, 0))
    said = cli("sweep", "--rules", "1,18", "--seeds", "1-2", "--frames", "6", "--bitmap", str(picture), "--bitmap-world", "--quiet")
    rows = qv.sweep(rules=[1, 18], seeds=[1, 2], frames=6, bitmap=picture, bitmap_world=True)
    assert read_rows(said.stdout) == rows
    alone = qv.Simulation(seed=2, rule=18, bitmap=picture, bitmap_world=True)
    alone.run(6)
    assert rows[-1]["similar"] == alone.measures()["similar"]


@pytest.mark.parametrize("arguments, error, message", [
    (dict(percent=(60, 50, 0, 0)), qv.BadSetting, "percent: TOO MANY: the shares add up to 110"),
    (dict(percent=[(1, 2, 3)]), qv.BadSetting, "percent: needs four shares"),
    (dict(open=[]), qv.BadSetting, "open: the list is empty"),
    (dict(open="/nonexistent/w.txt"), qv.FileFailure, "/nonexistent/w.txt: cannot open it"),
    (dict(worlds=[np.zeros((3, 3))]), qv.BadSetting, "worlds: needs a 200 x 200 array"),
    (dict(worlds=5), TypeError, "worlds: needs a dict"),
    (dict(bitmap_world=True), qv.BadSetting, "bitmap_world needs bitmap"),
    (dict(measure_every=0), qv.BadSetting, "measure_every: 0 is outside"),
    (dict(callback=3), TypeError, "callback: needs a callable"),
])
def test_a_sweeps_bad_start_is_refused_before_any_run(arguments, error, message):
    with pytest.raises(error, match=message):
        qv.sweep(frames=1, **arguments)


@pytest.mark.parametrize("with_tqdm", [True, False])
def test_each_finished_run_is_told_in_order_and_a_failing_callback_stops_the_sweep(capsys, monkeypatch, with_tqdm):
    if with_tqdm:
        pytest.importorskip("tqdm")
    else:
        monkeypatch.setitem(sys.modules, "tqdm", None)  # as if it were not installed
    told = []
    rows = qv.sweep(seeds=range(1, 7), frames=3, jobs=2, callback=told.append, progress=True)
    assert told == rows
    shown = capsys.readouterr().err
    assert "6/6" in shown and ("run/s" in shown or "runs/s" in shown) == with_tqdm
    assert qv.sweep(seeds=range(1, 3), frames=1) and capsys.readouterr().err == "", "no bar unless asked for"

    def fails_at_third(row):
        if row["seed"] == 3:
            raise LookupError("enough")

    with pytest.raises(LookupError, match="enough") as raised:
        qv.sweep(seeds=range(1, 41), frames=3, jobs=2, callback=fails_at_third)
    assert raised.value.rows[:3] == rows[:3]
    assert len(raised.value.rows) < 40
