#!/usr/bin/env python3
"""Times quorvale-cli's start-up Run against a plain loop over the same law of draws, side by side.

The plain loop is a measuring stick kept outside this project (a probe: one C++ file that draws
Home uniformly over the agents and the Destination uniformly over the empty cells, takes the
Destination's census and moves on rule 0's test, with a table of list places and the moves of
each color counted, as the Run must). This script builds it as its author measured it (g++ -O3
-march=native, the mode given), then runs both for the same frames and seeds, alternating which
goes first in each round, and prints the ratio of their whole processes' CPU times (quorvale-cli
over the probe: 1.05 means quorvale-cli takes 5 % more) as median, min and max over the rounds.

Usage: bench/compare-probe.py --probe PROBE.cpp [--cli BUILD/cli/quorvale-cli] [--rounds 21]
       [--frames 300] [--mode 6]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def cpu_seconds(command: list) -> float:
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    if status != 0:
        sys.exit(f"{' '.join(command)} failed")
    return usage.ru_utime + usage.ru_stime


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--probe", required=True, type=pathlib.Path, help="the probe's C++ file")
    parser.add_argument("--cli", type=pathlib.Path, default=HERE.parent / "build" / "cli" / "quorvale-cli")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--mode", type=int, default=6)
    args = parser.parse_args()
    if not args.cli.exists():
        sys.exit(f"{args.cli}: no quorvale-cli there (build it first: ./test, or cmake --build build --target quorvale-cli)")
    with tempfile.TemporaryDirectory() as folder:
        probe = pathlib.Path(folder) / "probe"
        subprocess.run(["g++", "-O3", "-march=native", f"-DMODE={args.mode}", "-o", str(probe), str(args.probe)], check=True)
        checked = subprocess.run([str(probe), str(args.frames), "1", str(args.mode)], check=True, capture_output=True, text=True).stdout
        if " bad 0" not in checked:
            sys.exit(f"the probe's own check failed: {checked.strip()}")
        ratios = []
        for r in range(args.rounds):
            seed = str(r + 1)
            cli = [str(args.cli), "--frames", str(args.frames), "--seed", seed, "--quiet"]
            stick = [str(probe), str(args.frames), seed, str(args.mode)]
            if r % 2 == 0:
                theirs, ours = cpu_seconds(stick), cpu_seconds(cli)
            else:
                ours, theirs = cpu_seconds(cli), cpu_seconds(stick)
            ratios.append(ours / theirs)
    print(f"quorvale-cli / probe mode {args.mode}, {args.frames} frames, {args.rounds} rounds: "
          f"median {statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")


if __name__ == "__main__":
    main()
