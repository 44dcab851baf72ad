import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import quorvale as qv
from conftest import bmp_24

COLORS = {0: (0, 0, 0), 1: (0, 255, 255), 2: (255, 0, 255), 3: (255, 255, 0), 4: (192, 192, 192), 5: (255, 255, 255)}


def test_a_run_from_python_shows_its_world_moves_and_measures(tmp_path):
    sim = qv.Simulation(seed=1, preset=0, rule=0, preference=3, mobility=0, shape="moore", apply_to="destination")
    world = sim.world
    assert world.shape == (200, 200) and world.dtype == np.uint8
    assert not world.flags.writeable
    before = world.copy()
    assert sim.population == np.count_nonzero((world >= 1) & (world <= 4))

    moves = sim.run(frames=300)
    assert moves.shape == (300, 5) and moves.dtype == np.int64
    assert (moves[:, 4] == moves[:, :4].sum(axis=1)).all()
    assert moves[:, 4].min() > 0
    assert (sim.frame_number, sim.end) == (300, "limit")
    # The view was taken before the Run and follows it: no copy.
    assert not np.array_equal(world, before)
    assert np.array_equal(world, sim.world)
    assert np.bincount(world.ravel(), minlength=6).tolist() == np.bincount(before.ravel(), minlength=6).tolist()

    m = sim.measures()
    assert set(m) == {"similar", "interface", "clusters", "largest", "unhappy", "dissimilarity", "similar_pooled"}
    assert 0 <= m["unhappy"] < 0.5 and 0 < m["dissimilarity"] < 1
    assert 0.5 < m["similar"] <= 1 and 0 < m["interface"] < 0.5 and m["clusters"] > 0

    # The picture is the window's view: cell (row r, column c) is the 2 x 2 square at (2c, 2r).
    picture = sim.picture()
    assert picture.shape == (400, 400, 3) and picture.dtype == np.uint8
    for r, c in [(0, 0), (17, 150), (199, 199), (100, 3)]:
        assert tuple(picture[2 * r + 1, 2 * c + 1]) == COLORS[int(world[r, c])]

    row = sim.step()
    assert row.shape == (5,) and sim.frame_number == 301

    path = tmp_path / "w.txt"
    sim.save(str(path))
    other = qv.Simulation(seed=2, preset=3)
    other.open(str(path))
    assert np.array_equal(other.world, sim.world)
    assert (other.frame_number, other.population) == (0, sim.population)


def test_settings_change_between_frames_as_the_controls_do():
    # Changing the preference after frame 10 from the callback is the same as two Runs with the
    # change between them; and differs from no change.
    def changed_by_callback():
        sim = qv.Simulation(seed=4, rule=13)

        def at_frame(s, moves):
            if s.frame_number == 10:
                s.preference = 6
                s.shape = "tong"
                s.mobility = 6

        sim.run(frames=30, callback=at_frame)
        return sim

    def changed_between_runs():
        sim = qv.Simulation(seed=4, rule=13)
        sim.run(frames=10)
        sim.preference, sim.shape, sim.mobility = 6, "tong", 6
        sim.run(frames=20)
        return sim

    a, b = changed_by_callback(), changed_between_runs()
    unchanged = qv.Simulation(seed=4, rule=13)
    unchanged.run(frames=30)
    assert np.array_equal(a.world, b.world)
    assert not np.array_equal(a.world, unchanged.world)
    assert (a.preference, a.shape, a.mobility, a.rule) == (6, "tong", 6, 13)


def test_a_callback_can_stop_and_its_errors_stop_the_run():
    sim = qv.Simulation(seed=1)
    frames = []
    sim.run(frames=50, callback=lambda s, moves: (frames.append(moves), s.frame_number == 5 and s.stop()))
    assert (sim.frame_number, sim.end) == (5, "stop")
    assert len(frames) == 5 and all(len(m) == 5 for m in frames)

    def fails(s, moves):
        raise LookupError("from the callback")

    with pytest.raises(LookupError, match="from the callback"):
        sim.run(frames=50, callback=fails)
    assert sim.frame_number == 6
    with pytest.raises(RuntimeError, match="running"):
        sim.run(frames=3, callback=lambda s, m: s.run(frames=1))


@pytest.mark.parametrize(
    "value, message",
    [
        (np.zeros((200, 199), np.uint8), "200 x 200"),
        (np.zeros((200, 200, 1), np.uint8), "200 x 200"),
        (np.zeros((200, 200), np.float64), "whole numbers"),
        (np.full((200, 200), 6), "6 at row 0, column 0"),
        (np.full((200, 200), -1, np.int8), "-1 at row 0, column 0"),
        ([[0] * 200] * 200 + [[0] * 200], "200 x 200"),
    ],
)
def test_the_world_setter_refuses_what_is_no_world(value, message):
    sim = qv.Simulation(seed=3)
    before = sim.world.copy()
    with pytest.raises(ValueError, match=message):
        sim.world = np.asarray(value)
    assert np.array_equal(sim.world, before)


def test_an_assigned_or_painted_world_is_what_the_run_moves():
    sim = qv.Simulation(seed=3)
    view = sim.world
    world = np.full((200, 200), 5, np.uint8)  # barriers, one cyan agent and two empty cells
    world[7, 190], world[7, 191], world[120, 4] = 1, 0, 0
    sim.world = world
    assert np.array_equal(view, world) and sim.population == 1
    # Under mobility "1" the agent can only reach the empty cell beside it; an attempt finds that
    # pair with a chance of about 1/4, and a Run ends at a frame without a move.
    sim.mobility = 9
    sim.preference = 0
    for _ in range(200):
        if sim.run(frames=1)[0, 4]:
            break
    assert (sim.world[7, 191], sim.world[7, 190], sim.world[120, 4]) == (1, 0, 0)

    # x = column 100, y = row 50; a nib of 3 reaches 2 cells left and up, 1 right and down.
    sim.paint(100, 50, 3, size=3)
    assert (sim.world[48:52, 98:102] == 3).all()
    assert (sim.world[47, 100], sim.world[52, 100], sim.world[50, 97], sim.world[50, 102]) == (5, 5, 5, 5)
    assert sim.population == 1 + 16
    with pytest.raises(ValueError, match="size: 11 is outside 1..10"):
        sim.paint(0, 0, 1, size=11)
    with pytest.raises(ValueError, match="code: 6 is outside 0..5"):
        sim.paint(0, 0, 6)


@pytest.mark.parametrize(
    "settings, message",
    [
        (dict(rule=20), "rule: 20 is outside 0..19"),
        (dict(preference=-1), "preference: -1 is outside 0..16"),
        (dict(mobility=10), "mobility: 10 is outside 0..9"),
        (dict(preset=4), "preset: 4 is outside 0..3"),
        (dict(frames=-1), "frames: -1 is outside 0.."),
        (dict(shape="hex"), 'shape: "hex" is none of moore, tong, vonneumann'),
        (dict(apply_to="both"), 'apply_to: "both" is none of destination, home'),
        (dict(percent=(40, 40, 30, 0)), "percent: TOO MANY: the shares add up to 110, more than 100"),
        (dict(percent=(101, 0, 0, 0)), "percent: 101 is outside 0..100"),
        (dict(seed=-5), "seed: -5 is outside 0.."),
    ],
)
def test_bad_settings_raise_value_errors_naming_the_argument(settings, message):
    with pytest.raises(ValueError) as raised:
        qv.Simulation(**settings)
    assert message in str(raised.value)


def test_bad_setting_assignments_leave_the_setting():
    sim = qv.Simulation(seed=1)
    for name, value in [("rule", 20), ("preference", 17), ("mobility", -1), ("shape", "round"), ("apply_to", ""), ("frames", -1)]:
        before = getattr(sim, name)
        with pytest.raises(ValueError, match=name):
            setattr(sim, name, value)
        assert getattr(sim, name) == before


def test_a_file_that_cannot_be_used_raises_the_clis_message(tmp_path, cli):
    missing = tmp_path / "missing.txt"
    short = tmp_path / "short.txt"
    short.write_text("1 2 3\r\n")
    picture = tmp_path / "small.bmp"
    picture.write_bytes(b"BM" + bytes(60))
    sim = qv.Simulation(seed=1)
    before = sim.world.copy()
    for method, option, path in [("open", "--open", missing), ("open", "--open", short), ("open", "--open", tmp_path),
                                 ("import_bitmap", "--bitmap", picture), ("import_bitmap", "--bitmap", missing)]:
        with pytest.raises(OSError) as raised:
            getattr(sim, method)(str(path))
        said = cli(option, str(path), "--frames", "1", check=False)
        assert said.returncode == 1
        assert said.stderr == f"quorvale-cli: {raised.value}\n"
        assert np.array_equal(sim.world, before)
    with pytest.raises(OSError, match="missing.txt"):
        qv.Simulation(open=str(missing))
    with pytest.raises(OSError):
        sim.save(str(tmp_path / "no-folder" / "w.txt"))


def test_a_bitmap_becomes_the_planes_and_the_world(tmp_path):
    path = tmp_path / "map.bmp"
    # Left half white (barriers), a yellow column, the rest black.
    bmp_24(path, lambda x, y: (255, 255, 255) if x < 100 else (255, 255, 0) if x == 150 else (0, 0, 0))
    sim = qv.Simulation(seed=1)
    sim.import_bitmap(str(path))
    sim.bitmap_to_world()
    assert (sim.world[:, :100] == 5).all() and (sim.world[:, 150] == 3).all()
    assert sim.population == 200
    same = qv.Simulation(seed=1, bitmap=str(path), bitmap_world=True)
    assert np.array_equal(same.world, sim.world)


@pytest.mark.parametrize(
    "settings, options",
    [
        (dict(seed=1), []),
        (dict(seed=7, preset=2, rule=13, preference=5, mobility=6, shape="tong", apply_to="home"),
         ["--preset", "2", "--rule", "13", "--preference", "5", "--mobility", "6", "--shape", "tong", "--apply-to", "home"]),
        (dict(seed=9, percent=(10, 20, 30, 5), rule=4, mobility=1, shape="vonneumann"),
         ["--percent", "10,20,30,5", "--rule", "4", "--mobility", "1", "--shape", "vonneumann"]),
    ],
)
def test_the_same_seed_and_settings_give_the_clis_world_byte_for_byte(tmp_path, cli, settings, options):
    sim = qv.Simulation(**settings)
    moves = sim.run(frames=40)
    sim.save(str(tmp_path / "py.txt"))
    cli("--seed", str(settings["seed"]), *options, "--frames", "40", "--quiet", "--save", str(tmp_path / "cli.txt"),
        "--csv", str(tmp_path / "moves.csv"))
    assert (tmp_path / "py.txt").read_bytes() == (tmp_path / "cli.txt").read_bytes()
    rows = np.loadtxt(tmp_path / "moves.csv", delimiter=",", skiprows=1, dtype=np.int64, ndmin=2)
    assert np.array_equal(rows[:, 1:], moves)


def test_ctrl_c_stops_a_long_run_at_a_frame_with_the_world_intact():
    script = textwrap.dedent(
        """
        import sys, numpy as np, quorvale as qv
        sim = qv.Simulation(seed=1)
        counts = np.bincount(sim.world.ravel(), minlength=6)
        print("running", flush=True)
        try:
            sim.run(frames=10_000_000, measure_every=7)
        except KeyboardInterrupt as stopped:
            same = np.array_equal(np.bincount(sim.world.ravel(), minlength=6), counts)
            # The finished frames ride on the interruption, the last one measured.
            kept = stopped.result
            whole = len(kept) == sim.frame_number and kept.frame[-1] == sim.frame_number
            measured = kept.measures["frame"][-1] == sim.frame_number
            print(sim.end, sim.frame_number > 0, same, whole and measured and kept.end == "stop", flush=True)
            sys.exit(0)
        sys.exit(3)
        """
    )
    process = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "running\n"
    threading.Event().wait(0.5)
    process.send_signal(signal.SIGINT)
    out, _ = process.communicate(timeout=60)
    assert process.returncode == 0
    assert out == "stop True True True\n"


def test_another_thread_cannot_change_a_running_simulation():
    sim = qv.Simulation(seed=1)
    started, tried = threading.Event(), threading.Event()
    errors = []

    def at_frame(s, moves):
        # The Run holds here, at its first frame, until the other thread has tried.
        started.set()
        tried.wait(30)

    worker = threading.Thread(target=lambda: sim.run(frames=3, callback=at_frame))
    worker.start()
    started.wait(30)
    for change in (lambda: setattr(sim, "world", np.zeros((200, 200), np.uint8)), lambda: sim.paint(0, 0, 1),
                   lambda: sim.run(frames=1)):
        try:
            change()
        except RuntimeError as e:
            errors.append(str(e))
    sim.stop()  # from another thread: at the Run's next frame start
    tried.set()
    worker.join(60)
    assert len(errors) == 3 and all("running" in e for e in errors), errors
    assert (sim.end, sim.frame_number) == ("stop", 1) and sim.population > 0


def test_help_documents_every_method_and_property():
    for name, member in vars(qv.Simulation).items():
        if name.startswith("_"):
            continue
        doc = member.__doc__ or ""
        # pybind11 puts the signature first; the description must follow it.
        described = [line for line in doc.splitlines() if line.strip() and not line.startswith(name + "(")]
        assert described, name
    assert "KeyboardInterrupt" in qv.sweep.__doc__ and "as_frame" in qv.sweep.__doc__


def cells_of(picture, scale):
    """The cell codes a picture in the cell colors shows, one per scale x scale square."""
    rgb = np.asarray(picture.convert("RGB"))
    assert rgb.shape == (200 * scale, 200 * scale, 3)
    codes = np.full(rgb.shape[:2], -1)
    for code, color in COLORS.items():
        codes[(rgb == color).all(axis=2)] = code
    assert (codes >= 0).all(), "every pixel is a cell color"
    return codes[::scale, ::scale]


@pytest.mark.parametrize("gif_every,gif_scale,frames", [(1, 2, 5), (3, 1, 10), (4, 2, 8)])
def test_a_run_records_the_gif_and_png_frames_the_cli_would(tmp_path, gif_every, gif_scale, frames):
    from PIL import Image, ImageSequence

    sim = qv.Simulation(seed=5, frames=frames)
    worlds = {0: sim.world.copy()}
    sim.run(callback=lambda s, moves: worlds.__setitem__(s.frame_number, s.world.copy()),
            gif=str(tmp_path / "run.gif"), gif_every=gif_every, gif_scale=gif_scale,
            png_dir=str(tmp_path / "frames"), png_every=3)
    kept = sorted(set(range(0, frames + 1, gif_every)) | {frames})
    with Image.open(tmp_path / "run.gif") as gif:
        shown = [cells_of(frame, gif_scale) for frame in ImageSequence.Iterator(gif)]
    assert len(shown) == len(kept)
    for cells, frame in zip(shown, kept):
        assert np.array_equal(cells, worlds[frame]), f"frame {frame}"
    pngs = sorted(p.name for p in (tmp_path / "frames").iterdir())
    assert pngs == [f"frame-{f:06d}.png" for f in sorted(set(range(0, frames + 1, 3)) | {frames})]
    with Image.open(tmp_path / "frames" / pngs[-1]) as last:
        assert np.array_equal(cells_of(last, 2), sim.world)


def test_a_recording_is_closed_whole_when_the_callback_raises(tmp_path):
    from PIL import Image, ImageSequence

    sim = qv.Simulation(seed=2, frames=100)

    def fail_at_four(s, moves):
        if s.frame_number == 4:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        sim.run(callback=fail_at_four, gif=str(tmp_path / "run.gif"))
    with Image.open(tmp_path / "run.gif") as gif:
        frames = [cells_of(frame, 2) for frame in ImageSequence.Iterator(gif)]
    assert len(frames) == 5 and np.array_equal(frames[-1], sim.world)


@pytest.mark.parametrize("options,error,message", [
    ({"gif": "/no/such/folder/run.gif"}, OSError, "cannot create a file in its folder"),
    ({"png_dir": "/dev/null/frames"}, OSError, "Not a directory"),
    ({"gif": "x.gif", "gif_scale": 3}, ValueError, "gif_scale: 3 is outside 1..2"),
    ({"gif": "x.gif", "gif_every": 0}, ValueError, "gif_every: 0 is outside"),
    ({"png_dir": "frames", "png_every": -2}, ValueError, "png_every: -2 is outside"),
    ({"gif": ""}, ValueError, "gif: an empty path"),
])
def test_recordings_that_cannot_be_made_raise_before_the_run(tmp_path, monkeypatch, options, error, message):
    monkeypatch.chdir(tmp_path)
    sim = qv.Simulation(seed=1)
    with pytest.raises(error, match=message):
        sim.run(frames=3, **options)
    assert sim.frame_number == 0
    assert list(tmp_path.iterdir()) == []
