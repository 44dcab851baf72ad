"""A study's tools: measures over a Run, any world's measures, branching, and what a Run's
result holds however the Run ends."""

import numpy as np
import pandas
import pytest

import quorvale as qv
from conftest import csv_records


@pytest.mark.parametrize(
    "settings, options, frames, every",
    [
        (dict(seed=3), [], 25, 10),  # the last frame (25) is measured though 25 % 10 != 0
        (dict(seed=5, preset=1, rule=13, preference=5, mobility=6), ["--preset", "1", "--rule", "13", "--preference", "5", "--mobility", "6"], 12, 1),
        (dict(seed=2, percent=(2, 2, 0, 0), rule=0, preference=0), ["--percent", "2,2,0,0", "--preference", "0"], 50, 4),  # ends without a move
    ],
)
def test_measures_over_a_run_are_the_clis_rows(cli, settings, options, frames, every):
    result = qv.Simulation(**settings).run(frames, measure_every=every)
    said = cli("--seed", str(settings["seed"]), *options, "--frames", str(frames), "--measure-every", str(every), "--csv", "-", "--quiet")
    rows = csv_records(said.stdout)
    assert result.records() == rows
    assert list(result.columns) == said.stdout.splitlines()[0].split(",")
    assert result.records()[-1]["similar"] is not None, "the last frame is measured"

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
