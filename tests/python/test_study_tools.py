"""What a study needs beyond the measures, without hand work: series from the start, reporters,
stopping once settled, rows that combine, replicates' seeds, tables of the right types."""

import json
import pickle

import numpy as np
import pytest

import quorvale as qv
from conftest import csv_records


def similar_spread(values, window):
    return max(values[-window:]) - min(values[-window:])


def test_a_run_until_settled_stops_at_the_first_measured_frame_where_the_measure_has_settled():
    whole = qv.Simulation(seed=3, preference=3).run(60, measure_every=2)
    similar = list(whole.measures["similar"])
    frames = list(whole.measures["frame"])
    # Where a Run measured every second frame first spread by less than the tolerance over 4
    # measured frames: computed here from the whole Run's series.
    tolerance = 0.002
    first = next(k for k in range(3, len(similar)) if similar_spread(similar[: k + 1], 4) < tolerance)
    sim = qv.Simulation(seed=3, preference=3)
    result = sim.run(60, measure_every=2, until=qv.settled("similar", tolerance, window=4))
    assert result.end == "settled" == sim.end
    assert sim.frame_number == frames[first] and list(result.measures["frame"]) == frames[: first + 1]
    assert result.records() == whole.records()[: len(result.records())]
    # Another Run goes on from there as the whole Run went on.
    sim.run(60 - sim.frame_number)
    assert np.array_equal(sim.world, _world_after(3, 60))


def _world_after(seed, frames):
    sim = qv.Simulation(seed=seed, preference=3)
    sim.run(frames)
    return sim.world.copy()


def test_until_a_predicate_of_the_measures_holds():
    seen = []

    def segregated(measures):
        seen.append(measures["frame"])
        return measures["similar"] > 0.6

    sim = qv.Simulation(seed=5)
    result = sim.run(200, measure_every=5, until=segregated)
    assert result.end == "settled" and result.measures["similar"][-1] > 0.6
    assert all(s <= 0.6 for s in result.measures["similar"][:-1])
    assert seen == list(result.measures["frame"]) and seen[0] == 0, "the start is measured, and asked first"
    # A Run that never settles ends as any other.
    assert qv.Simulation(seed=5).run(10, measure_every=5, until=lambda m: False).end == "limit"


@pytest.mark.parametrize("until, error, message", [
    (qv.settled("happiness", 0.1), qv.BadSetting, 'until: "happiness" is none of similar, interface'),
    (qv.settled("similar_cyan", 0.1), qv.BadSetting, 'until: "similar_cyan" is measured only by color'),
    (qv.settled("similar", -1), qv.BadSetting, "until: the tolerance"),
    (qv.settled("similar", 0.1, window=1), qv.BadSetting, "until.window: 1 is outside 2"),
    (3, TypeError, "until: needs quorvale.settled"),
])
def test_a_stopping_rule_that_cannot_be_followed_is_refused_before_the_run(until, error, message):
    sim = qv.Simulation(seed=1)
    with pytest.raises(error, match=message):
        sim.run(5, measure_every=1, until=until)
    assert sim.frame_number == 0
    with pytest.raises(qv.BadSetting, match="until needs measure_every"):
        sim.run(5, until=qv.settled("similar", 0.1))
    with pytest.raises(qv.BadSetting, match="until needs measure_every"):
        qv.sweep(frames=5, until=qv.settled("similar", 0.1))


def test_a_settled_run_is_summarised_so_and_replayed_to_the_same_rows(cli, tmp_path):
    sim = qv.Simulation(seed=8, rule=13, preference=6)
    result = sim.run(80, measure_every=3, until=qv.settled("unhappy", 0.01, window=3))
    assert result.end == "settled" and sim.frame_number < 80
    assert sim.summary()["end"] == "settled" and sim.summary()["frames"] == sim.frame_number
    sim.save_summary(tmp_path / "run.json")
    out = tmp_path / "again.csv"
    cli("--replay", str(tmp_path / "run.json"), "--csv", str(out), "--save", str(tmp_path / "end.txt"), "--summary", str(tmp_path / "again.json"),
        "--quiet")
    assert csv_records(out.read_text()) == result.records()
    assert np.array_equal(qv.Simulation(open=tmp_path / "end.txt").world, sim.world)
    assert json.loads((tmp_path / "again.json").read_text())["end"] == "settled"


def test_reporters_give_a_number_of_the_simulation_at_every_measured_frame():
    sim = qv.Simulation(seed=2)
    calls = []

    def empty_rows(s):
        calls.append(s.frame_number)
        return int((s.world == 0).all(axis=1).sum())

    result = sim.run(12, measure_every=4, reporters={"empty_rows": empty_rows, "cyan_share": lambda s: np.mean(s.world == 1)})
    assert calls == [0, 4, 8, 12]
    assert result.measure_columns[-2:] == ("empty_rows", "cyan_share")
    assert list(result.measures["empty_rows"]) == [0, 0, 0, 0]
    assert result.measures["cyan_share"][0] == pytest.approx(np.mean(qv.Simulation(seed=2).world == 1))
    table = result.to_frame()
    assert list(table.columns[-2:]) == ["empty_rows", "cyan_share"] and table["cyan_share"].notna().sum() == 4
    with pytest.raises(qv.BadSetting, match='reporters: "similar" is the name of a column already'):
        sim.run(3, measure_every=1, reporters={"similar": lambda s: 0})
    with pytest.raises(qv.BadSetting, match="reporters needs measure_every"):
        sim.run(3, reporters={"x": lambda s: 0})
    # What is no number is kept as it was given, a value a measured frame.
    said = sim.run(3, measure_every=1, reporters={"x": lambda s: "many"})
    assert said.measures["x"].tolist() == ["many"] * len(said.measures["frame"])


def test_a_sweeps_reporters_and_stopping_rule_give_the_same_rows_on_any_jobs():
    def river(sim):
        return float((sim.world[:, 100] == 5).mean())

    arguments = dict(rules=[0, 14], preference=[3, 5], seeds=range(1, 4), frames=40, measure_every=4,
                     reporters={"river": river, "frame_seen": lambda sim: sim.frame_number}, until=qv.settled("similar", 0.01, window=3))
    one = qv.sweep(jobs=1, **arguments)
    two = qv.sweep(jobs=2, **arguments)
    assert one.runs == two.runs and one.frames == two.frames
    assert "settled" in {row["end"] for row in one.runs}
    for row in one.runs:
        frames = [f for f in one.frames if (f["rule"], f["preference"], f["seed"]) == (row["rule"], row["preference"], row["seed"])]
        assert [f["frame_seen"] for f in frames] == [f["frame"] for f in frames]
        assert row["frame_seen"] == row["frames"] and row["river"] == 0.0
        # Each run stops where its Simulation stops under the same rule.
        alone = qv.Simulation(seed=row["seed"], rule=row["rule"], preference=row["preference"])
        ended = alone.run(40, measure_every=4, until=qv.settled("similar", 0.01, window=3))
        assert (ended.end, alone.frame_number) == (row["end"], row["frames"])
    # Without measure_every, the reporters give the final rows their numbers.
    plain = qv.sweep(seeds=[1, 2], frames=5, reporters={"frame_seen": lambda sim: sim.frame_number})
    assert [row["frame_seen"] for row in plain] == [5.0, 5.0]


def test_a_reporters_simulation_is_read_only_and_gone_after_the_call():
    kept = []

    def peek(sim):
        kept.append(sim)
        assert sim.population > 0 and sim.measures()["similar"] > 0
        copy = sim.copy()  # a copy is a Simulation of its own
        copy.run(1)
        for change in (lambda: sim.run(1), lambda: sim.paint(0, 0, 1), lambda: setattr(sim, "rule", 3), sim.stop):
            with pytest.raises(RuntimeError, match="reporter"):
                change()
        return 0

    qv.sweep(seeds=1, frames=2, reporters={"peek": peek})
    with pytest.raises(RuntimeError, match="lent to a reporter"):
        kept[0].world
    assert "gone" in repr(kept[0])


def test_a_reporter_that_raises_stops_the_sweep_with_its_traceback_and_the_runs_named():
    def fails_for_seed_5(sim):
        if sim.seed == 5:
            raise ArithmeticError("no number for seed 5")
        return 1

    with pytest.raises(ArithmeticError, match="no number for seed 5") as raised:
        qv.sweep(seeds=range(1, 31), frames=3, jobs=2, reporters={"r": fails_for_seed_5})
    stopped = raised.value
    assert raised.traceback[-1].name == "fails_for_seed_5"
    # The finished rows in the sweep's order: a run the other job had under way when seed 5
    # failed is cut off, so the rows need not be the first ones.
    seeds = [row["seed"] for row in stopped.rows]
    assert seeds == sorted(set(seeds)) and 5 not in seeds
    assert 4 in stopped.cut_off
    assert sorted([s - 1 for s in seeds] + stopped.cut_off + list(stopped.not_started)) == list(range(30))


def test_a_sweeps_rows_combine_whatever_their_starts():
    town = qv.Simulation(seed=1, side=40).world.copy()
    rows = qv.sweep(side=40, seeds=[1, 2], frames=3, worlds={"town": town}, percent=(20, 20, 20, 20))
    for row in rows:
        assert list(row)[0] == "side" and row["side"] == 40
        assert row["population"] == sum(row[f"agents_{c}"] for c in ("cyan", "magenta", "yellow", "silver"))
    town_rows = [row for row in rows if row["start"] == "town"]
    counts = np.bincount(town.ravel(), minlength=6)
    assert [town_rows[0][f"agents_{c}"] for c in ("cyan", "magenta", "yellow", "silver")] == list(counts[1:5])
    assert {row["start"] for row in rows} == {"percent 20:20:20:20", "town"}
    with pytest.raises(qv.BadSetting, match='start: "preset 0" is given twice'):
        qv.sweep(frames=1, preset=0, worlds={"preset 0": qv.Simulation(seed=1).world})
    with pytest.raises(qv.BadSetting, match='start: "preset 1" is given twice'):
        qv.sweep(frames=1, preset=[1, 2, 1])


def test_the_start_of_every_run_of_a_sweep_begins_its_series():
    runs, frames = qv.sweep(seeds=[1, 2], frames=6, measure_every=3)
    assert [(f["seed"], f["frame"]) for f in frames] == [(1, 0), (1, 3), (1, 6), (2, 0), (2, 3), (2, 6)]
    start = frames[0]
    assert [start[c] for c in ("cyan", "magenta", "yellow", "silver", "all")] == [None] * 5
    assert start["similar"] == qv.Simulation(seed=1).measures()["similar"]


def test_simulations_without_a_seed_are_replicates_that_say_their_seed():
    sims = [qv.Simulation() for _ in range(4)]
    assert len({sim.seed for sim in sims}) == 4
    assert len({sim.world.tobytes() for sim in sims}) == 4
    again = qv.Simulation(seed=sims[2].seed)
    assert np.array_equal(again.world, sims[2].world)
    assert sims[0].summary()["seed"] == sims[0].seed


def test_whole_number_columns_stay_int64_where_nothing_is_missing():
    every = qv.Simulation(seed=4).run(6, measure_every=1).to_frame()
    assert every["clusters"].dtype == np.int64 and every["frame"].dtype == np.int64
    assert every["clusters"].to_numpy(dtype=float).shape == (7,)
    # The start has no moves, and frames between measured ones no measures: those are NaN.
    some = qv.Simulation(seed=4).run(6, measure_every=3).to_frame()
    assert some["all"].isna().tolist() == [True] + [False] * 6
    assert some["clusters"].isna().sum() == 4 and some["clusters"].to_numpy(dtype=float).shape == (7,)
    plain = qv.Simulation(seed=4).run(6).to_frame()
    assert all(plain[c].dtype == np.int64 for c in plain.columns)


def test_a_pickled_simulation_keeps_what_it_measures_and_how():
    sim = qv.Simulation(seed=6)
    sim.run(5, measure_every=5, by_color=True, measure_block=20)
    again = pickle.loads(pickle.dumps(sim))
    assert again.summary()["settings"]["measure_block"] == 20 and again.summary()["settings"]["measures_by_color"] is True
    assert again.summary()["settings"]["measure_start"] is True
