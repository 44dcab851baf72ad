"""The same Run from Python and from quorvale-cli, side by side, round after round: the Run's own
time in each (the CLI's summary "seconds"; Python's clock around sim.run), and the ratio
Python / CLI as median, min and max.

    PYTHONPATH=build/python /usr/bin/python3 bench/compare-python.py [build/cli/quorvale-cli] [--frames 300] [--rounds 11]
"""

import argparse
import json
import statistics
import subprocess
import time

import quorvale as qv


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli", nargs="?", default="build/cli/quorvale-cli")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=11)
    a = parser.parse_args()

    ratios, cli_times, py_times = [], [], []
    for _ in range(a.rounds):
        said = subprocess.run([a.cli, "--seed", "1", "--frames", str(a.frames), "--quiet", "--summary", "-"],
                              capture_output=True, text=True, check=True)
        cli_seconds = json.loads(said.stdout)["seconds"]
        sim = qv.Simulation(seed=1)
        start = time.perf_counter()
        sim.run(frames=a.frames)
        py_seconds = time.perf_counter() - start
        ratios.append(py_seconds / cli_seconds)
        cli_times.append(cli_seconds)
        py_times.append(py_seconds)
    print(f"{a.frames} frames, {a.rounds} rounds: CLI best {min(cli_times):.4f} s, Python best {min(py_times):.4f} s")
    print(f"Python / CLI: median {statistics.median(ratios):.3f}, min {min(ratios):.3f}, max {max(ratios):.3f}")


if __name__ == "__main__":
    main()
