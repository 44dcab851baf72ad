"""Arguments as a Python user gives them: numpy's integers, path objects, wrong types, numbers
far out of range, starts that exclude each other, and files the system cannot use."""

import errno
import os
import pathlib
import pickle

import numpy as np
import pytest

import quorvale as qv

try:
    from hypothesis import given, settings
    from hypothesis import strategies as st
    from hypothesis.extra import numpy as hnp
except ImportError:  # the property tests need hypothesis; the tables below do not
    given = None


@pytest.mark.parametrize(
    "settings, error, message",
    [
        (dict(seed=2**63), qv.BadSetting, "seed: 9223372036854775808 is outside 0..9223372036854775807"),
        (dict(seed=-(2**70)), qv.BadSetting, "seed: -1180591620717411303424 is outside 0.."),
        (dict(rule=2**64), qv.BadSetting, "rule: 18446744073709551616 is outside 0..19"),
        (dict(frames=2**40), qv.BadSetting, "frames: 1099511627776 is outside 0..2147483647"),
        (dict(rule=1.0), TypeError, "rule: needs a whole number, not float"),
        (dict(preference="3"), TypeError, "preference: needs a whole number, not str"),
        (dict(shape=0), TypeError, "shape: needs a str, not int"),
        (dict(percent="25,25,25,25"), TypeError, "percent: needs four whole numbers"),
        (dict(percent=(10, 10, 10)), qv.BadSetting, "percent: needs four shares"),
        (dict(open=3), TypeError, "open: needs a path (str or os.PathLike), not int"),
        (dict(open=""), qv.BadSetting, "open: an empty path names nothing"),
        (dict(bitmap=""), qv.BadSetting, "bitmap: an empty path names nothing"),
        (dict(bitmap_world=True), qv.BadSetting, "bitmap_world needs bitmap"),
        (dict(preset=1, percent=(10, 10, 10, 10)), qv.BadSetting, "preset excludes percent"),
        (dict(open="w.txt", preset=2), qv.BadSetting, "open excludes preset"),
        (dict(open="w.txt", percent=(1, 1, 1, 1)), qv.BadSetting, "open excludes percent"),
    ],
)
def test_a_bad_argument_names_itself_and_its_bounds(settings, error, message):
    with pytest.raises(error) as raised:
        qv.Simulation(**settings)
    assert message in str(raised.value)
    assert "Unable to cast" not in str(raised.value) and "incompatible" not in str(raised.value)


def test_numpy_integers_and_path_objects_are_taken_where_ints_and_paths_are(tmp_path):
    plain = qv.Simulation(seed=7, rule=13, preference=4, mobility=6, percent=(20, 20, 20, 10), frames=5)
    sim = qv.Simulation(seed=np.uint64(7), rule=np.int8(13), preference=np.int64(4), mobility=np.int32(6),
                        percent=np.array([20, 20, 20, 10]), frames=np.int16(5))
    assert np.array_equal(sim.run(), plain.run())
    assert np.array_equal(sim.world, plain.world)
    sim.preference = np.uint8(5)
    sim.paint(np.int64(3), np.int64(4), np.int8(5), size=np.int64(2))
    assert sim.preference == 5 and sim.world[4, 3] == 5

    path = tmp_path / "w.txt"
    sim.save(path)
    other = qv.Simulation(seed=1, open=path)
    assert np.array_equal(other.world, sim.world)
    other.open(pathlib.PurePosixPath(path))
    gif = tmp_path / "run.gif"
    other.run(np.int64(2), gif=gif, gif_every=np.int64(1), png_dir=tmp_path / "frames")
    assert gif.stat().st_size > 0 and (tmp_path / "frames" / "frame-000000.png").exists()


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda s: setattr(s, "rule", "3"), TypeError, "rule: needs a whole number, not str"),
        (lambda s: setattr(s, "shape", None), TypeError, "shape: needs a str, not NoneType"),
        (lambda s: setattr(s, "frames", 2**64), qv.BadSetting, "frames: 18446744073709551616 is outside"),
        (lambda s: setattr(s, "world", "cells"), TypeError, "world: needs a 200 x 200 array"),
        (lambda s: s.paint(1.5, 0, 1), TypeError, "x: needs a whole number, not float"),
        (lambda s: s.save(None), TypeError, "path: needs a path"),
        (lambda s: s.run(callback=5), TypeError, "callback: needs a callable"),
        # True and False are no numbers, though Python counts them as ints.
        (lambda s: s.run(1, measure_every=True), TypeError, "measure_every: needs a whole number, not bool"),
        (lambda s: setattr(s, "rule", np.True_), TypeError, "rule: needs a whole number, not bool_"),
        (lambda s: s.paint(False, 0, 1), TypeError, "x: needs a whole number, not bool"),
        (lambda s: s.run(gif_every=2), qv.BadSetting, "gif_every needs gif"),
        (lambda s: s.run(gif_scale=1), qv.BadSetting, "gif_scale needs gif"),
        (lambda s: s.run(png_every=2), qv.BadSetting, "png_every needs png_dir"),
        (lambda s: s.run(gif=""), qv.BadSetting, "gif: an empty path names nothing"),
    ],
)
def test_a_bad_call_or_assignment_changes_nothing(call, error, message):
    sim = qv.Simulation(seed=3)
    before = (sim.world.copy(), sim.rule, sim.shape, sim.frames, sim.frame_number)
    with pytest.raises(error, match=message):
        call(sim)
    after = (sim.world.copy(), sim.rule, sim.shape, sim.frames, sim.frame_number)
    assert np.array_equal(before[0], after[0]) and before[1:] == after[1:], "nothing ran, nothing changed"


def test_a_file_failure_is_the_oserror_its_reason_makes(tmp_path):
    missing = tmp_path / "missing.txt"
    with pytest.raises(FileNotFoundError) as raised:
        qv.Simulation(open=missing)
    failure = raised.value
    assert isinstance(failure, qv.FileFailure) and isinstance(failure, OSError)
    assert (failure.errno, failure.filename) == (errno.ENOENT, str(missing))
    assert str(failure) == f"{missing}: cannot open it: No such file or directory"
    assert str(pickle.loads(pickle.dumps(failure))) == str(failure)

    sim = qv.Simulation(seed=1)
    with pytest.raises(IsADirectoryError) as raised:
        sim.open(tmp_path)
    assert raised.value.errno == errno.EISDIR
    blocker = tmp_path / "blocker"
    blocker.write_text("x")
    with pytest.raises(NotADirectoryError):
        sim.run(1, png_dir=blocker / "sub")
    if os.geteuid() != 0:
        locked = tmp_path / "locked.txt"
        locked.write_text("1")
        locked.chmod(0)
        with pytest.raises(PermissionError):
            sim.open(locked)
    # A file whose content is the trouble is a FileFailure without an errno.
    short = tmp_path / "short.txt"
    short.write_text("1 2 3")
    with pytest.raises(qv.FileFailure) as raised:
        sim.open(short)
    assert raised.value.errno is None and type(raised.value) is qv.FileFailure


@pytest.mark.parametrize(
    "seeds, expected",
    [
        (2**32 + 5, [2**32 + 5]),
        ([3_000_000_000], [3_000_000_000]),
        ([2**62, 7], [2**62, 7]),
        (np.int64(2**40), [2**40]),
        (np.array([5, 2**33], dtype=np.int64), [5, 2**33]),
        (range(2**63 - 2, 2**63), [2**63 - 2, 2**63 - 1]),
        ("4294967301", [4294967301]),
    ],
)
def test_a_sweep_runs_exactly_the_seeds_given(seeds, expected):
    rows = qv.sweep(seeds=seeds, frames=1, jobs=1)
    assert [row["seed"] for row in rows] == expected


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (dict(seeds="0-9223372036854775807,0-9223372036854775807"), qv.BadSetting, "more than 2\\^63 values"),
        (dict(seeds=[range(0, 1)]), TypeError, "seeds: range\\(0, 1\\) is not a whole number"),
        (dict(seeds=2**64), qv.BadSetting, "seeds: 18446744073709551616 is outside 0..9223372036854775807"),
        (dict(seeds=[1.5]), TypeError, "seeds: 1.5 is not a whole number"),
        (dict(rules=1.0), TypeError, "rules: needs a whole number"),
        (dict(preference="9" * 200), qv.BadSetting, "preference: \"99999"),
        (dict(shape=[3]), TypeError, "shape: needs a str, not int"),
        (dict(shard="1/2"), TypeError, "shard: needs \\(i, n\\)"),
        (dict(jobs=2**70), qv.BadSetting, "jobs: 1180591620717411303424 is outside 1..256"),
    ],
)
def test_bad_sweep_arguments_name_themselves(arguments, error, message):
    with pytest.raises(error, match=message) as raised:
        qv.sweep(**arguments)
    assert len(str(raised.value)) < 200, "a long value is cut in its echo"


def test_numpy_lists_give_the_same_sweep_as_plain_ones():
    plain = qv.sweep(rules=[0, 13], preference=[2, 5], seeds=[1, 2], frames=2, jobs=2)
    assert qv.sweep(rules=np.array([0, 13]), preference=np.arange(2, 6, 3), seeds=np.array([1, 2]), frames=np.int64(2),
                    jobs=np.int8(2)) == plain


if given is not None:

    @settings(max_examples=60, deadline=None)
    @given(
        seed=st.integers(min_value=-(2**65), max_value=2**65),
        rule=st.integers(min_value=-5, max_value=25),
        preference=st.integers(min_value=-3, max_value=20),
        mobility=st.integers(min_value=-2, max_value=12),
    )
    def test_every_setting_is_taken_when_in_range_and_refused_naming_itself_otherwise(seed, rule, preference, mobility):
        bounds = {"seed": (seed, 0, 2**63 - 1), "rule": (rule, 0, 19), "preference": (preference, 0, 16),
                  "mobility": (mobility, 0, 9)}
        outside = [name for name, (value, low, high) in bounds.items() if not low <= value <= high]
        if not outside:
            sim = qv.Simulation(seed=seed, rule=rule, preference=preference, mobility=mobility, frames=1)
            assert (sim.seed, sim.rule, sim.preference, sim.mobility) == (seed, rule, preference, mobility)
            return
        with pytest.raises(qv.BadSetting) as raised:
            qv.Simulation(seed=seed, rule=rule, preference=preference, mobility=mobility)
        # The first argument checked that is out of range is the one named.
        assert str(raised.value).split(":")[0] in outside

    @settings(max_examples=40, deadline=None)
    @given(cells=hnp.arrays(dtype=st.sampled_from([np.int16, np.int64]), shape=(200, 200),
                            elements=st.integers(min_value=-1, max_value=6)))
    def test_a_world_is_assigned_whole_or_not_at_all(cells):
        sim = qv.Simulation(seed=1)
        before = sim.world.copy()
        bad = (cells < 0) | (cells > 5)
        if bad.any():
            with pytest.raises(qv.BadSetting):
                sim.world = cells
            assert np.array_equal(sim.world, before)
        else:
            sim.world = cells
            assert np.array_equal(sim.world, cells.astype(np.uint8))
            assert sim.population == int(((cells >= 1) & (cells <= 4)).sum())
