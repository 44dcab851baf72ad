import signal
import subprocess
import sys
import textwrap
import threading

import pytest

import quorvale as qv

COLUMNS = ["rule", "preference", "mobility", "shape", "apply_to", "preset", "seed", "end", "frames", "last_moves",
           "similar", "interface", "clusters", "largest"]


SHARES = {"similar", "interface", "largest"}
TEXTS = {"shape", "apply_to", "end"}


def read_rows(text):
    """The CLI's sweep CSV as the dicts Python gives: the shares read back exactly."""
    lines = text.splitlines()
    header = lines[0].split(",")
    return [{name: float(value) if name in SHARES else value if name in TEXTS else int(value)
             for name, value in zip(header, line.split(","))} for line in lines[1:]]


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
    assert said.stdout.splitlines()[0] == ",".join(COLUMNS)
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
        (dict(frames=0), "frames: 0 is outside"),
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
