"""Histories of what a user does with a Simulation, as hypothesis draws them: after every step
the World's lists agree with its cells, a Run keeps each color's count and its All is the sum of
its colors, and a copy and an unpickled Simulation taken along the way go on exactly as the
original."""
import pickle

import numpy as np
import pytest
from hypothesis import HealthCheck, settings
from hypothesis import strategies as st
from hypothesis.stateful import RuleBasedStateMachine, initialize, invariant, precondition, rule

import quorvale as qv
from conftest import bmp_24

SHAPES = ["moore", "tong", "vonneumann"]
APPLY_TO = ["destination", "home"]


@pytest.fixture(scope="module")
def bitmap(tmp_path_factory):
    """A picture in the colors "BMP to Screen" turns into cells, and some it does not."""
    path = tmp_path_factory.mktemp("bitmap") / "planes.bmp"
    palette = [(255, 255, 255), (0, 255, 255), (255, 0, 255), (255, 255, 0), (192, 192, 192), (0, 0, 0), (7, 3, 200)]
    bmp_24(path, lambda x, y: palette[(x * 7 + y * 3 + x * y) % len(palette)])
    return path


def counts(sim):
    return np.bincount(np.asarray(sim.world).ravel(), minlength=6)


class SimulationHistory(RuleBasedStateMachine):
    folder = None
    bitmap = None

    @initialize(
        seed=st.integers(0, 2**31),
        side=st.sampled_from([200, 200, 24]),
        start=st.one_of(st.integers(0, 3), st.tuples(*[st.integers(0, 25)] * 4)),
    )
    def start(self, seed, side, start):
        if isinstance(start, int):
            self.sim = qv.Simulation(seed=seed, preset=start, side=side)
        else:
            self.sim = qv.Simulation(seed=seed, percent=start, side=side)
        self.side = side
        self.followers = []  # (how it was made, the Simulation), driven alike from then on

    def all(self):
        return [self.sim] + [sim for _, sim in self.followers]

    # Each Run may bring its own mobility and threshold: a history that moves many agents under
    # "200", changes the World and moves them under a radius item is where lists go wrong.
    @rule(
        frames=st.integers(1, 3),
        mobility=st.one_of(st.none(), st.sampled_from([0, 9, 6, 2])),
        preference=st.one_of(st.none(), st.just(0), st.integers(0, 16)),
    )
    def run(self, frames, mobility, preference):
        for sim in self.all():
            if mobility is not None:
                sim.mobility = mobility
            if preference is not None:
                sim.preference = preference
            before = counts(sim)
            moves = sim.run(frames)
            assert (moves[:, 4] == moves[:, :4].sum(axis=1)).all()
            assert (counts(sim) == before).all(), "a Run changed the count of a color"

    @rule()
    def step(self):
        for sim in self.all():
            moves = sim.step()
            assert moves[4] == moves[:4].sum()

    @rule(
        rule_=st.integers(0, 19),
        preference=st.integers(0, 16),
        mobility=st.integers(0, 9),
        shape=st.sampled_from(SHAPES),
        apply_to=st.sampled_from(APPLY_TO),
    )
    def settings(self, rule_, preference, mobility, shape, apply_to):
        for sim in self.all():
            sim.rule, sim.preference, sim.mobility, sim.shape, sim.apply_to = rule_, preference, mobility, shape, apply_to

    @rule(agents=st.integers(0, 100), barriers=st.integers(0, 30), seed=st.integers(0, 2**16))
    def assign(self, agents, barriers, seed):
        r = np.random.default_rng(seed).integers(0, 100, (self.side, self.side))
        colors = np.random.default_rng(seed + 1).integers(1, 5, (self.side, self.side))
        world = np.where(r < agents, colors, np.where(r < agents + barriers, 5, 0)).astype(np.uint8)
        for sim in self.all():
            sim.world = world
        assert np.array_equal(self.sim.world, world)

    @rule(x=st.integers(0, 199), y=st.integers(0, 199), code=st.integers(0, 5), size=st.integers(1, 10))
    def paint(self, x, y, code, size):
        for sim in self.all():
            sim.paint(x % self.side, y % self.side, code, size)

    @rule(npy=st.booleans())
    def save_and_open(self, npy):
        path = self.folder / ("world.npy" if npy else "world.txt")
        before = np.array(self.sim.world)
        self.sim.save(path)
        for sim in self.all():
            sim.open(path)
        assert np.array_equal(self.sim.world, before)

    @rule(to_world=st.booleans())
    def bitmap_(self, to_world):
        for sim in self.all():
            sim.import_bitmap(self.bitmap)
            if to_world:
                sim.bitmap_to_world()

    @precondition(lambda self: len(self.followers) < 4)
    @rule(how=st.sampled_from(["copy", "pickle"]))
    def follower(self, how):
        made = self.sim.copy() if how == "copy" else pickle.loads(pickle.dumps(self.sim))
        self.followers.append((how, made))

    @invariant()
    def whole_and_alike(self):
        for sim in self.all():
            assert sim._world_is_whole(), "the World's lists disagree with its cells"
        for how, sim in self.followers:
            assert np.array_equal(sim.world, self.sim.world), f"a {how} went another way"
            assert (sim.frame_number, sim.population) == (self.sim.frame_number, self.sim.population), how
        # A pickle of a whole World always loads.
        again = pickle.loads(pickle.dumps(self.sim))
        assert np.array_equal(again.world, self.sim.world)


SimulationHistory.TestCase.settings = settings(
    max_examples=200, stateful_step_count=25, deadline=None, suppress_health_check=list(HealthCheck)
)
TestSimulationHistories = SimulationHistory.TestCase


@pytest.fixture(autouse=True)
def _history_files(tmp_path, bitmap):
    SimulationHistory.folder = tmp_path
    SimulationHistory.bitmap = bitmap


# The history that broke the World before moves were handed their list places: a frame under
# "200", a World put in place, frames under a radius item.
@pytest.mark.parametrize("seed", range(10))
def test_a_world_put_in_place_after_a_run_stays_whole(seed):
    sim = qv.Simulation(seed=seed, percent=(10, 0, 0, 0), mobility=0, preference=0)
    sim.run(1)
    sim.world = np.where(np.random.default_rng(seed).random((200, 200)) < 0.45, 1, 0).astype(np.uint8)
    agents = int((sim.world != 0).sum())
    sim.mobility = 9
    sim.run(5)
    pickle.loads(pickle.dumps(sim))
    sim.mobility = 0
    sim.run(5)
    assert sim._world_is_whole()
    assert (sim.world != 0).sum() == agents


# The shortest history the state machine found to break the World before that mend: a step under
# "200" in a nearly empty World, the bitmap's World put in place, a frame under "1".
def test_the_bitmaps_world_after_a_step_stays_whole(bitmap):
    sim = qv.Simulation(seed=0, percent=(0, 0, 0, 1))
    sim.step()
    sim.import_bitmap(bitmap)
    sim.bitmap_to_world()
    colors = counts(sim)
    sim.preference, sim.mobility = 0, 9
    sim.run(1)
    assert sim._world_is_whole()
    assert (counts(sim) == colors).all()
