"""The teaching model (model="schelling") held to the plain implementation in schelling_oracle:
draw for draw on small Worlds, its happiness and measures on any World, its statistics over seeds
against a version with Python's own random source; its doors' refusals; and histories that mix it
with the relocation rules on one Simulation."""

import copy
import pickle
import random

import numpy as np
import pytest

import quorvale as qv
from schelling_oracle import Oracle, Settings, happy, pooled_similar

E, C, M, Y, S, B = 0, 1, 2, 3, 4, 5


def random_world(rng, side, shares=(0.4, 0.4, 0.05, 0.0), barriers=0.02):
    codes = rng.choice(6, size=(side, side), p=[1 - sum(shares) - barriers, *shares, barriers])
    return codes.astype(np.uint8)


SETTINGS = {
    "textbook": Settings(),
    "radius 2 bounded": Settings(similar_wanted=0.5, radius=2, edges="bounded"),
    "von Neumann 2, synchronous": Settings(similar_wanted=0.4, radius=2, shape="vonneumann", update="synchronous"),
    "radius 3 torus (no margins)": Settings(similar_wanted=0.45, radius=3),
    "per color, mixed wanted": Settings(similar_wanted=(0.6, 0.2, 0.5, 0.3), similar_max=(1, 0.9, 0.8, 1)),
    "counts": Settings(alike_wanted=(3, 2, 1, 2), edges="bounded"),
    "happy, sequential": Settings(similar_wanted=0.5, relocate="happy"),
    "happy, synchronous, bounded": Settings(similar_wanted=0.5, relocate="happy", update="synchronous", edges="bounded"),
    "nearest, von Neumann": Settings(similar_wanted=0.5, relocate="nearest", shape="vonneumann"),
    "nearest, radius 2 bounded": Settings(similar_wanted=0.4, relocate="nearest", radius=2, edges="bounded"),
    "radius 10 on side 16 (wraps onto itself)": Settings(similar_wanted=0.5, radius=10),
    "side 200 (the window's layout), radius 1": Settings(similar_wanted=0.5),
    "side 200 (the window's layout), radius 2 bounded": Settings(similar_wanted=0.5, radius=2, edges="bounded"),
}


@pytest.mark.parametrize("name", SETTINGS)
def test_steps_are_the_plain_models_draw_for_draw(name):
    s = SETTINGS[name]
    rng = np.random.default_rng(abs(hash(name)) % 2**32)
    side = 16 if "side 16" in name else 200 if "side 200" in name else 18
    for seed in (1, 2) if side < 200 else (1,):
        world = random_world(rng, side)
        oracle = Oracle(world, seed, s)
        sim = qv.Simulation(seed=seed, world=world, **s.keywords())
        for step in range(6 if side < 200 else 2):
            expected = oracle.step()
            moves = sim.step()
            assert moves[:4].tolist() == expected, f"{name}, seed {seed}, step {step + 1}"
            assert np.array_equal(sim.world, oracle.world), f"{name}, seed {seed}, step {step + 1}"
        agents = sim.agents()
        cells = list(zip(np.asarray(agents["column"]).tolist(), np.asarray(agents["row"]).tolist()))
        assert cells == oracle.agents, "each id stays with its agent"
        assert np.asarray(agents["moves"]).tolist() == oracle.moves


@pytest.mark.parametrize("name", SETTINGS)
def test_happiness_unhappy_and_pooled_similar_are_the_plain_definitions(name):
    s = SETTINGS[name]
    rng = np.random.default_rng(7)
    for side in (16, 23):
        world = random_world(rng, side, shares=(0.3, 0.3, 0.2, 0.1))
        sim = qv.Simulation(seed=1, world=world, **s.keywords())
        agents = sim.agents()
        expected = [happy(s, world, (x, y), int(world[y, x])) for x, y in zip(agents["column"], agents["row"])]
        assert np.asarray(agents["happy"]).tolist() == expected
        m = sim.measures()
        assert m["unhappy"] == pytest.approx(expected.count(False) / len(expected), abs=1e-15)
        assert m["similar_pooled"] == pytest.approx(pooled_similar(world), abs=1e-15)
        keywords = {k: v for k, v in s.keywords().items() if k not in ("update", "relocate")}
        assert qv.measures(world, **keywords) == m, "the array's measures are the Simulation's"


def test_hand_made_worlds_whose_next_step_is_known():
    # A lone cyan among magentas, and the one empty cell in the middle of a block of cyans: every
    # relocation sends it there, on either edges.
    world = np.full((16, 16), M, np.uint8)
    world[4:9, 8:13] = C
    world[6, 10] = E
    world[12, 3] = C
    for relocate in ("random", "happy", "nearest"):
        for edges in ("torus", "bounded"):
            sim = qv.Simulation(seed=3, world=world, model="schelling", similar_wanted=0.3, relocate=relocate, edges=edges)
            assert sim.step()[:4].tolist() == [1, 0, 0, 0], (relocate, edges)
            assert sim.world[6, 10] == C and sim.world[12, 3] == E
            assert sim.step()[4] == 0 and sim.measures()["unhappy"] == 0 and sim.end == "no-move"
    # Per color: cyan wants half, magenta a tenth; at 1 of 8 alike only the two cyans move.
    world = np.full((16, 16), Y, np.uint8)
    world[2, 2], world[2, 3] = C, C
    world[9, 9], world[9, 10] = M, M
    world[14, 14] = E
    sim = qv.Simulation(seed=1, world=world, model="schelling", similar_wanted=(0.5, 0.1, 0.0, 0.0))
    assert sim.step()[:4].tolist() == [2, 0, 0, 0]
    # Wanting a mixed neighborhood: yellows among yellows are unhappy when at most half may be alike.
    sim = qv.Simulation(seed=1, world=world, model="schelling", similar_wanted=0, similar_max=(1, 1, 0.5, 1))
    assert np.asarray(sim.agents()["happy"]).sum() == 4
    # The nearest cell where a lone cyan would be happy (one alike von Neumann neighbor, bounded
    # edges): each of two lone cyans seeks the other, and whichever goes first makes the other happy.
    world = np.full((16, 16), E, np.uint8)
    world[2, 2] = world[2, 10] = C
    outcomes = set()
    for seed in range(1, 12):
        sim = qv.Simulation(seed=seed, world=world, model="schelling", alike_wanted=1, relocate="nearest", shape="vonneumann", edges="bounded")
        assert sim.step()[:4].tolist() == [1, 0, 0, 0]
        outcomes.add(tuple(map(tuple, np.argwhere(sim.world == C).tolist())))
    assert outcomes == {((2, 2), (2, 3)), ((2, 9), (2, 10))}


def test_synchronous_steps_move_exactly_those_unhappy_at_the_start():
    rng = np.random.default_rng(11)
    for seed in range(1, 6):
        world = random_world(rng, 30)
        s = Settings(similar_wanted=0.5, update="synchronous")
        sim = qv.Simulation(seed=seed, world=world, **s.keywords())
        for _ in range(4):
            unhappy = (~np.asarray(sim.agents()["happy"])).sum()
            assert sim.step()[4] == unhappy


STATISTICS = {
    "textbook at 30 %": (Settings(), (0.45, 0.45, 0, 0), 0.0),
    "sequential happy at 50 %": (Settings(similar_wanted=0.5, relocate="happy"), (0.4, 0.3, 0.1, 0), 0.05),
    "synchronous bounded": (Settings(similar_wanted=0.4, update="synchronous", edges="bounded"), (0.3, 0.3, 0.3, 0), 0.1),
}


@pytest.mark.parametrize("name", STATISTICS)
def test_over_seeds_the_engine_and_the_plain_model_agree(name):
    """Means over seeds of the moves by color in each step, the happy share and similar after K
    steps, the plain model drawing from Python's own random source: within 4.5 standard errors."""
    s, shares, barriers = STATISTICS[name]
    side, steps, runs = 20, 4, 40
    ours, theirs = [], []
    for seed in range(runs):
        world = random_world(np.random.default_rng(1000 + seed), side, shares, barriers)
        sim = qv.Simulation(seed=seed, world=world, **s.keywords())
        moves = [sim.step()[:4].tolist() for _ in range(steps)]
        happy_share = np.asarray(sim.agents()["happy"]).mean()
        ours.append([*np.ravel(moves), happy_share, sim.measures()["similar_pooled"]])
        oracle, draw = Oracle(world, 0, s), random.Random(seed)
        moves = [oracle.step(choose=draw.randrange) for _ in range(steps)]
        oracle_sim = qv.Simulation(seed=1, world=oracle.world, **s.keywords())
        theirs.append([*np.ravel(moves), np.asarray(oracle_sim.agents()["happy"]).mean(), pooled_similar(oracle.world)])
    ours, theirs = np.array(ours, float), np.array(theirs, float)
    spread = np.sqrt(ours.var(axis=0, ddof=1) / runs + theirs.var(axis=0, ddof=1) / runs)
    gap = np.abs(ours.mean(axis=0) - theirs.mean(axis=0))
    assert (gap <= 4.5 * spread + 1e-12).all(), (name, gap, spread)


def test_the_textbook_run_reaches_three_quarters_similar_in_ten_steps():
    values = []
    for seed in (1, 2, 3):
        sim = qv.Simulation(seed=seed, side=100, percent=(45, 45, 0, 0), model="schelling", similar_wanted=0.3)
        sim.run(frames=10)
        values.append(sim.measures()["similar_pooled"])
    assert 0.72 < np.mean(values) < 0.78


@pytest.mark.parametrize(
    "keywords, message",
    [
        (dict(model="schelling", rule=3), "rule: a setting of the rules model"),
        (dict(model="schelling", apply_to="home"), "apply_to: a setting of the rules model"),
        (dict(radius=2), 'radius: a setting of model="schelling"'),
        (dict(model="schelling", similar_wanted=0.3, alike_wanted=2), "give similar_wanted or alike_wanted, not both"),
        (dict(model="schelling", similar_wanted=1.5), "similar_wanted: 1.5 is outside 0..1"),
        (dict(model="schelling", similar_wanted=(0.3, 0.2)), "neither one value nor four"),
        (dict(model="schelling", radius=11), "radius: 11 is outside 1..10"),
        (dict(model="schelling", radius=2.0), "radius: \"2.0\" is not a whole number"),
        (dict(model="schelling", relocate="far"), 'relocate: "far" is none of random, happy, nearest'),
        (dict(model="schelling", shape="tong"), "shape: \"tong\" is none of moore, vonneumann"),
        (dict(model="ising"), "model: \"ising\" is none of rules, schelling"),
    ],
)
def test_settings_of_the_other_model_and_bad_values_are_refused_by_name(keywords, message):
    with pytest.raises(qv.BadSetting, match=message.replace("(", r"\(").replace(")", r"\)").replace(".", r"\.")):
        qv.Simulation(seed=1, **keywords)


def test_a_setting_that_is_no_number_is_a_type_error():
    with pytest.raises(TypeError, match="similar_wanted: needs a number"):
        qv.Simulation(model="schelling", similar_wanted=True)
    sim = qv.Simulation(seed=1, model="schelling")
    with pytest.raises(qv.BadSetting, match="shape"):
        sim.shape = "tong"
    sim.model = "rules"
    sim.shape = "tong"
    with pytest.raises(qv.BadSetting, match="shape"):
        sim.model = "schelling"


def test_the_cli_and_python_make_the_same_world_and_the_summary_replays_it(cli, tmp_path):
    options = ["--model", "schelling", "--seed", "5", "--side", "40", "--percent", "40,40,10,0", "--similar-wanted", "0.4,0.5,0.3,0.3",
               "--radius", "2", "--edges", "bounded", "--update", "synchronous", "--relocate", "nearest", "--frames", "12"]
    cli(*options, "--save", str(tmp_path / "cli.npy"), "--summary", str(tmp_path / "s.json"), "--quiet")
    sim = qv.Simulation(seed=5, side=40, percent=(40, 40, 10, 0), model="schelling", similar_wanted=(0.4, 0.5, 0.3, 0.3), radius=2,
                        edges="bounded", update="synchronous", relocate="nearest")
    sim.run(frames=12)
    assert np.array_equal(np.load(tmp_path / "cli.npy"), sim.world)
    cli("--replay", str(tmp_path / "s.json"), "--save", str(tmp_path / "again.npy"), "--quiet")
    assert np.array_equal(np.load(tmp_path / "again.npy"), sim.world)
    sim.save_summary(tmp_path / "py.json")
    cli("--replay", str(tmp_path / "py.json"), "--save", str(tmp_path / "py.npy"), "--quiet")
    assert np.array_equal(np.load(tmp_path / "py.npy"), sim.world)
    for wrong, said in ((["--rule", "3"], "--rule: a setting of the rules model"), (["--alike-wanted", "2"], "not both")):
        result = cli(*options, *wrong, check=False)
        assert result.returncode == 2 and said in result.stderr
    result = cli("--radius", "2", check=False)
    assert result.returncode == 2 and "--radius: a setting of --model schelling" in result.stderr


def check_agents(sim, before=None):
    agents = sim.agents()
    ids = np.asarray(agents["id"])
    assert ids.tolist() == list(range(sim.population)), "ids are unique and dense"
    world = sim.world
    assert (world[np.asarray(agents["row"]), np.asarray(agents["column"])] == np.asarray(agents["color"])).all()
    if before is not None:
        assert (np.asarray(agents["color"]) == np.asarray(before["color"])).all(), "each id keeps its agent's color"
    assert sim._world_is_whole()
    return agents


def test_histories_that_mix_the_two_models_keep_agents_and_counts():
    rng = random.Random(2027)
    for history in range(6):
        sim = qv.Simulation(seed=history, side=rng.choice([16, 30, 200]), preset=rng.randrange(4))
        counts = np.bincount(sim.world.ravel(), minlength=6)
        agents = check_agents(sim)
        for _ in range(14):
            action = rng.choice(["rules run", "schelling steps", "schelling run", "world", "settings", "copy", "pickle"])
            if action == "rules run":
                sim.model = "rules"
                sim.rule = rng.choice([0, 4, 13])
                sim.run(frames=rng.randrange(1, 6))
            elif action in ("schelling steps", "schelling run"):
                if sim.shape == "tong":
                    sim.shape = "moore"
                sim.model = "schelling"
                moves_before = int(np.asarray(agents["moves"]).sum())
                moved = sum(int(sim.step()[4]) for _ in range(rng.randrange(1, 4))) if action == "schelling steps" else int(
                    np.asarray(sim.run(frames=3).moves)[:, 4].sum())
                after = check_agents(sim, agents)
                assert int(np.asarray(after["moves"]).sum()) - moves_before == moved, "every move is some agent's"
            elif action == "world":
                world = sim.world.copy()
                np.random.default_rng(rng.randrange(99)).shuffle(world.ravel())
                sim.world = world
                assert np.asarray(sim.agents()["moves"]).sum() == 0, "a World put in place has new agents"
            elif action == "settings":
                sim.similar_wanted = rng.choice([0.2, 0.5, (0.3, 0.6, 0.1, 0.9)])
                sim.radius = rng.randrange(1, 4)
                sim.relocate = rng.choice(["random", "happy", "nearest"]) if sim.world.shape[0] < 100 else "random"
                sim.update = rng.choice(["sequential", "synchronous"])
                sim.edges = rng.choice(["torus", "bounded"])
                sim.shape = rng.choice(["moore", "vonneumann"])
            else:
                other = copy.copy(sim) if action == "copy" else pickle.loads(pickle.dumps(sim))
                assert other.model == sim.model and other.similar_wanted == sim.similar_wanted
                assert np.array_equal(np.asarray(other.agents()["moves"]), np.asarray(sim.agents()["moves"]))
                expect = other.step()
                assert np.array_equal(sim.step(), expect) and np.array_equal(sim.world, other.world)
            assert (np.bincount(sim.world.ravel(), minlength=6) == counts).all(), f"counts by code after {action}"
            agents = check_agents(sim)


def test_a_sweep_of_the_model_gives_each_run_as_a_simulation_makes_it(cli):
    rows = qv.sweep(model="schelling", side=30, percent=(40, 40, 10, 0), similar_wanted=[0.3, (0.3, 0.6, 0.3, 0.3)], radius=[1, 2],
                    relocate=["random", "nearest"], seeds=[1, 2], frames=40, jobs=2)
    assert len(rows) == 16 and all("rule" not in row for row in rows)
    for row in rows[::3]:
        wanted = row["similar_wanted"]
        sim = qv.Simulation(seed=row["seed"], side=30, percent=(40, 40, 10, 0), model="schelling", similar_wanted=wanted, radius=row["radius"],
                            relocate=row["relocate"], frames=40)
        sim.run()
        assert (row["frames"], row["end"]) == (sim.frame_number, sim.end)
        assert row["similar_pooled"] == sim.measures()["similar_pooled"]
    said = cli("sweep", "--model", "schelling", "--side", "30", "--percent", "40,40,10,0", "--similar-wanted", "0.3", "--radius", "1,2",
               "--relocate", "random,nearest", "--seeds", "1-2", "--frames", "40", "--quiet")
    lines = said.stdout.splitlines()
    header = lines[0].split(",")
    assert header[:9] == ["side", "shape", "similar_wanted", "similar_max", "radius", "edges", "update", "relocate", "start"]
    by_key = {(r["radius"], r["relocate"], r["seed"]): r for r in rows if r["similar_wanted"] == 0.3}
    for line in lines[1:]:
        fields = dict(zip(header, line.split(",")))
        row = by_key[(int(fields["radius"]), fields["relocate"], int(fields["seed"]))]
        assert float(fields["similar_pooled"]) == row["similar_pooled"] and int(fields["frames"]) == row["frames"]
    for wrong, said in ((["--rules", "3"], "--rules: a setting of the rules model"), (["--radius", "0"], "--radius: 0 is outside 1..10"),
                        (["--shape", "tong"], "--shape: \"tong\" is none")):
        result = cli("sweep", "--model", "schelling", *wrong, "--quiet", check=False)
        assert result.returncode == 2 and said in result.stderr, result.stderr
    result = cli("sweep", "--relocate", "happy", "--quiet", check=False)
    assert result.returncode == 2 and "--relocate: a setting of the schelling model" in result.stderr
    with pytest.raises(qv.BadSetting, match="rules: a setting of the rules model"):
        qv.sweep(model="schelling", rules=[0, 3])


def test_a_sweep_of_the_model_on_an_executor_and_in_shards_gives_the_same_rows():
    from concurrent.futures import ProcessPoolExecutor

    settings = dict(model="schelling", side=24, percent=(40, 40, 10, 0), similar_wanted=[0.3, 0.5], relocate=["random", "happy"],
                    update=["sequential", "synchronous"], seeds=range(1, 4), frames=30)
    rows = qv.sweep(**settings, jobs=2)
    with ProcessPoolExecutor(2) as executor:
        assert qv.sweep(**settings, executor=executor) == rows
    assert sum((list(qv.sweep(**settings, shard=(k, 3))) for k in (1, 2, 3)), []) == rows


def happy_agents(sim):
    return np.asarray(sim.agents()["happy"])


def world_copy(sim):
    return sim.world.copy()


def test_reporters_may_give_arrays_and_any_value_kept_per_measured_frame():
    sim = qv.Simulation(seed=4, side=30, percent=(45, 45, 0, 0), model="schelling", similar_wanted=0.6)
    check = sim.copy()
    result = sim.run(frames=9, measure_every=4, reporters={"happy": happy_agents, "world": world_copy, "share": lambda s: s.measures()["unhappy"],
                                                           "note": lambda s: {"frame": s.frame_number}})
    frames = result.measures["frame"].tolist()
    assert frames == [0, 4, 8, 9]
    assert result.measures["share"].dtype == np.float64 and result.measures["world"].dtype == object
    for k, frame in enumerate(frames):
        if frame:
            check.run(frames=frame - check.frame_number)
        assert np.array_equal(result.measures["world"][k], check.world)
        assert np.array_equal(result.measures["happy"][k], np.asarray(check.agents()["happy"]))
        assert result.measures["note"][k] == {"frame": frame}
        assert 1 - result.measures["happy"][k].mean() == pytest.approx(result.measures["share"][k], abs=1e-12)
    rows = result.records()
    assert np.array_equal(rows[-1]["world"], sim.world) and rows[0]["note"] == {"frame": 0}
    assert result.to_frame()["note"].dropna().tolist()[-1] == {"frame": 9}


@pytest.mark.parametrize("on", ["threads", "processes"])
def test_a_sweeps_reporters_may_give_arrays_carried_by_its_rows(on):
    from concurrent.futures import ProcessPoolExecutor

    settings = dict(model="schelling", side=24, percent=(45, 45, 0, 0), seeds=[1, 2, 3], frames=8, measure_every=4,
                    reporters={"happy": happy_agents, "world": world_copy})
    if on == "threads":
        result = qv.sweep(**settings, jobs=2)
    else:
        with ProcessPoolExecutor(2) as executor:
            result = qv.sweep(**settings, executor=executor)
    for row in result.runs:
        sim = qv.Simulation(seed=row["seed"], side=24, percent=(45, 45, 0, 0), model="schelling")
        sim.run(frames=8)
        assert np.array_equal(row["world"], sim.world) and np.array_equal(row["happy"], happy_agents(sim))
    assert [type(f["world"]) for f in result.frames] == [np.ndarray] * len(result.frames)
    assert {f["frame"] for f in result.frames} == {0, 4, 8}
