"""One refusal, one wording: a bad setting reads the same from quorvale-cli, from Python and from a
replayed summary, after each door's own name for the setting."""

import json

import pytest

import quorvale as qv

# (setting, the value each door is given, what follows the door's name for it)
BAD_SETTINGS = [
    ("shape", "hex", '"hex" is none of moore, tong, vonneumann'),
    ("apply_to", "both", '"both" is none of destination, home'),
    ("preference", 17, "17 is outside 0..16"),
    ("mobility", 10, "10 is outside 0..9"),
    ("rule", 20, "20 is outside 0..19"),
    ("rule", -1, "-1 is outside 0..19"),
    ("percent", (101, 0, 0, 0), "101 is outside 0..100"),
    ("percent", (60, 50, 0, 0), "TOO MANY: the shares add up to 110, more than 100"),
    ("frames", -1, "-1 is outside 0..2147483647"),
]


def cli_text(value):
    return ",".join(str(v) for v in value) if isinstance(value, tuple) else str(value)


@pytest.mark.parametrize("name, value, says", BAD_SETTINGS)
def test_each_door_says_the_same_after_its_own_name(cli, tmp_path, name, value, says):
    option = "--" + name.replace("_", "-")
    done = cli(option, cli_text(value), "--seed", "1", "--frames", "1", "--quiet", check=False)
    assert (done.returncode, done.stderr) == (2, f"quorvale-cli: {option}: {says}\n")

    with pytest.raises(qv.BadSetting) as refused:
        qv.Simulation(seed=1, **{name: value})
    assert str(refused.value) == f"{name}: {says}"

    # A summary whose setting was edited by hand.
    good = tmp_path / "good.json"
    cli("--seed", "1", "--percent", "20,20,20,10", "--frames", "1", "--summary", str(good), "--quiet")
    summary = json.loads(good.read_text())
    summary["settings"][name] = list(value) if isinstance(value, tuple) else value
    edited = tmp_path / "edited.json"
    edited.write_text(json.dumps(summary))
    done = cli("--replay", str(edited), "--quiet", check=False)
    assert done.returncode != 0
    assert f"settings.{name}: {says}" in done.stderr, done.stderr


# Starts that do not go together: (Python's keywords, the command line's options, the refusal
# with each door's names in {braces}).
CONFLICTING_STARTS = [
    (dict(preset=1, percent=(10, 10, 10, 10)), ["--preset", "1", "--percent", "10,10,10,10"], "{preset} excludes {percent}"),
    (dict(open="w.txt", preset=2), ["--open", "w.txt", "--preset", "2"], "{open} excludes {preset}"),
    (dict(open="w.txt", percent=(1, 1, 1, 1)), ["--open", "w.txt", "--percent", "1,1,1,1"], "{open} excludes {percent}"),
    (dict(bitmap_world=True), ["--bitmap-world"], "{bitmap_world} needs {bitmap}"),
]


@pytest.mark.parametrize("keywords, options, says", CONFLICTING_STARTS)
def test_starts_that_do_not_go_together_are_refused_alike(cli, keywords, options, says):
    names = ("preset", "percent", "open", "bitmap_world", "bitmap")
    done = cli(*options, "--frames", "1", "--quiet", check=False)
    cli_says = says.format(**{n: "--" + n.replace("_", "-") for n in names})
    assert (done.returncode, done.stderr) == (2, f"quorvale-cli: {cli_says}\n")
    with pytest.raises(qv.BadSetting) as refused:
        qv.Simulation(seed=1, **keywords)
    assert str(refused.value) == says.format(**{n: n for n in names})
