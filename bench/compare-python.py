"""Python against quorvale-cli and against itself, side by side, round after round; each ratio
as median, min and max over the rounds:

- run:      sim.run(frames) against the CLI's Run (the summary's "seconds");
- measured: sim.run(frames, measure_every=1) against `--measure-every 1 --measure-start --csv /dev/null`;
- step:     `frames` calls of sim.step() against one sim.run(frames), both in Python.

    PYTHONPATH=build/python /usr/bin/python3 bench/compare-python.py [build/cli/quorvale-cli] [--frames 300] [--rounds 11]
"""

import argparse
import json
import statistics
import subprocess
import time

import quorvale as qv


def cli_seconds(cli, frames, *options):
    said = subprocess.run([cli, "--seed", "1", "--frames", str(frames), "--quiet", "--summary", "-", *options],
                          capture_output=True, text=True, check=True)
    return json.loads(said.stdout)["seconds"]


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def stepped(frames):
    sim = qv.Simulation(seed=1)
    return lambda: [sim.step() for _ in range(frames)]


def report(name, pairs):
    ratios = [a / b for a, b in pairs]
    print(f"{name:9} best {min(a for a, _ in pairs):.4f} s against {min(b for _, b in pairs):.4f} s; "
          f"ratio median {statistics.median(ratios):.3f}, min {min(ratios):.3f}, max {max(ratios):.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli", nargs="?", default="build/cli/quorvale-cli")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=11)
    a = parser.parse_args()

    runs, measured, steps = [], [], []
    for _ in range(a.rounds):
        runs.append((timed(lambda: qv.Simulation(seed=1).run(a.frames)), cli_seconds(a.cli, a.frames)))
        measured.append((timed(lambda: qv.Simulation(seed=1).run(a.frames, measure_every=1)),
                         cli_seconds(a.cli, a.frames, "--measure-every", "1", "--measure-start", "--csv", "/dev/null")))
        whole = qv.Simulation(seed=1)
        steps.append((timed(stepped(a.frames)), timed(lambda: whole.run(a.frames))))
    print(f"{a.frames} frames, {a.rounds} rounds (Python's clock includes making the Simulation for run and measured)")
    report("run", runs)
    report("measured", measured)
    report("step", steps)


if __name__ == "__main__":
    main()
