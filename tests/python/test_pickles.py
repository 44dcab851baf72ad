"""Pickles: every byte that decides a Simulation's future or its record is checked, so a damaged
pickle is refused rather than loaded as another Simulation; the pickles earlier versions wrote
still load as what they were."""

import concurrent.futures
import io
import os
import pathlib
import pickle

import numpy as np
import pytest

import quorvale as qv
from pickled import Pickled

DATA = pathlib.Path(__file__).parent / "data"


def made(side):
    """The Simulation the pickles in data/ hold (written by earlier versions of the program)."""
    sim = qv.Simulation(seed=5, side=side, rule=0, preference=4)
    sim.run(7, measure_every=3)
    return sim


def studied(side):
    """A Simulation with a history worth keeping: Runs measured in two ways, settings changed."""
    sim = qv.Simulation(seed=11, side=side, rule=14, preference=5, mobility=3)
    sim.run(4, measure_every=2, measure_block=4)
    sim.shape = "vonneumann"
    sim.run(3, measure_every=3, by_color=True)
    return sim


def same(a, b):
    """Whether two Simulations are alike in every field and record, and go on alike."""
    fields = ("seed", "rule", "preference", "mobility", "shape", "apply_to", "frames", "frame_number", "end", "population")
    if any(getattr(a, f) != getattr(b, f) for f in fields) or a.summary() != b.summary() or not np.array_equal(a.world, b.world):
        return False
    return np.array_equal(a.copy().run(3).moves, b.copy().run(3).moves)


def flips_loaded_unlike(data, positions):
    """The positions among `positions` where the pickle with that byte's bit 4 flipped loads as a
    Simulation unlike the original."""
    original = pickle.loads(data)
    damaged = bytearray(data)
    unlike = []
    for at in positions:
        damaged[at] ^= 0x10
        try:
            loaded = pickle.loads(damaged)
        except Exception:
            loaded = None
        if loaded is not None and not same(loaded, original):
            unlike.append(at)
        damaged[at] ^= 0x10
    return unlike


@pytest.mark.parametrize("side", [16, 200])
def test_every_byte_of_a_pickle_flipped_is_refused_or_changes_nothing(side):
    data = pickle.dumps(studied(side))
    workers = min(os.cpu_count() or 1, 8)
    slices = [range(k, len(data), workers) for k in range(workers)]
    with concurrent.futures.ProcessPoolExecutor(workers) as pool:
        unlike = [at for found in pool.map(flips_loaded_unlike, [data] * workers, slices) for at in found]
    assert unlike == []


@pytest.mark.parametrize("state, message", [
    ((3, b""), "not a pickled Simulation of this version"),
    ((2, "text"), "its state is no bytes"),
    ((2, b"nonsense"), "not a saved simulation"),
    ((2, b"quorvale simulation 2\n" + bytes(10)), "cut short"),
    ((2, b"quorvale simulation 2\n" + bytes(100)), "do not match their check"),
    # The first format: its settings beside the state, each checked as a setting.
    ((1,) + (0,) * 10, "end: needs a str"),
    ((1, 1, 0, 3, 0, 0, 0, 5000, None, b"nonsense", "{}"), "not a saved simulation"),
    ((1, 1, 0, 3, 0, 0, 0, 5000, None, b"quorvale state 1\n" + bytes(100), "{}"), "cut short"),
    # A damaged side is refused before a World of that side is made.
    ((1, 1, 0, 3, 0, 0, 0, 5000, None, b"quorvale state 2\n" + (16384).to_bytes(8, "little") + bytes(100), "{}"), "cut short"),
    ((1, 1, 0, 3, 0, 0, 0, 5000, None, b"quorvale state 2\n" + (20000).to_bytes(8, "little") + bytes(100), "{}"), "no side a World"),
    ((1, 1, 99, 3, 0, 0, 0, 5000, None, b"", "{}"), "rule: 99 is outside"),
])
def test_a_damaged_pickle_is_refused(state, message):
    with pytest.raises((qv.BadSetting, TypeError), match=message):
        qv.Simulation.__new__(qv.Simulation).__setstate__(state)


def test_a_pickle_whose_check_holds_is_still_refused_where_its_parts_are_unsound():
    sim = studied(40)
    crafted = Pickled(sim)
    body = crafted.snapshot[:-8]
    # The snapshot inside must carry its own check: one without it is what a cut makes.
    unchecked = Pickled(sim).with_snapshot(body, checked=False).state()
    with pytest.raises(qv.BadSetting, match="its check is missing"):
        qv.Simulation.__new__(qv.Simulation).__setstate__(unchecked)
    # A random state of zeros (which no source reaches or leaves) would wait for ever on a draw.
    at = crafted.random_at()
    zero = Pickled(sim).with_snapshot(body[:at] + bytes(32) + body[at + 32:]).state()
    with pytest.raises(qv.BadSetting, match="the saved random state is all zero"):
        qv.Simulation.__new__(qv.Simulation).__setstate__(zero)
    for change, said in [(lambda r: r["settings"].update(rule=20), "rule"), (lambda r: r.update(end="paused"), "no way a Run ends"),
                         (lambda r: r.update(seed=-4), "seed"), (lambda r: r.pop("provenance"), "lacks")]:
        damaged = Pickled(sim)
        change(damaged.record)
        with pytest.raises(qv.BadSetting, match=said):
            qv.Simulation.__new__(qv.Simulation).__setstate__(damaged.state())


@pytest.mark.parametrize("name", ["format1-checked-side16", "format1-checked-side200", "format1-unchecked-side16", "format1-unchecked-side200"])
def test_the_pickles_of_earlier_versions_load_as_what_they_were(name):
    loaded = pickle.loads((DATA / f"{name}.pickle").read_bytes())
    side = loaded.world.shape[0]
    now = made(side)
    assert np.array_equal(loaded.world, now.world) and loaded.frame_number == now.frame_number == 7
    assert (loaded.seed, loaded.preference, loaded.end) == (5, 4, "limit")
    mine, theirs = loaded.summary(), now.summary()
    assert mine["moves"] == theirs["moves"] and mine["frames"] == theirs["frames"] == 7
    assert np.array_equal(loaded.run(5).moves, now.run(5).moves)
    # Written again, it is a pickle of today's form.
    assert pickle.loads(pickle.dumps(loaded)).__getstate__()[0] == 2


def first_format_state(raw):
    """The state a first-format pickle hands to __setstate__, read without loading it."""
    caught = []

    class Stand:
        def __setstate__(self, state):
            caught.append(state)

    class Catch(pickle.Unpickler):
        def find_class(self, module, name):
            return Stand if name == "Simulation" else super().find_class(module, name)

    Catch(io.BytesIO(raw)).load()
    return caught[0]


def test_a_first_format_pickle_cut_of_its_check_is_refused():
    # The state's check came before the record said how the dissimilarity was measured: a state
    # without its check beside such a record was cut, not written so.
    state = first_format_state((DATA / "format1-checked-side16.pickle").read_bytes())
    assert state[0] == 1 and len(state) == 11
    qv.Simulation.__new__(qv.Simulation).__setstate__(state)
    cut = state[:9] + (state[9][:-8],) + state[10:]
    with pytest.raises(qv.BadSetting, match="its check is missing"):
        qv.Simulation.__new__(qv.Simulation).__setstate__(cut)


def test_the_frame_number_goes_past_two_to_the_31():
    # A state whose frame number is 2^31 - 2 (a Run of 394 seconds at side 16 gets there): the
    # frames go on counting, in the Run's result as in the Simulation.
    sim = qv.Simulation(seed=2, side=16)
    crafted = Pickled(sim)
    body = crafted.snapshot[:-8]
    at = crafted.frame_at()
    far = qv.Simulation.__new__(qv.Simulation)
    far.__setstate__(crafted.with_snapshot(body[:at] + (2**31 - 2).to_bytes(8, "little") + body[at + 8:]).state())
    assert far.frame_number == 2**31 - 2
    result = far.run(4)
    assert list(result.frame) == [2**31 - 1, 2**31, 2**31 + 1, 2**31 + 2]
    assert far.frame_number == 2**31 + 2
    again = pickle.loads(pickle.dumps(far))
    assert again.frame_number == 2**31 + 2
