#!/usr/bin/env python3
"""What recording a Run costs: quorvale-cli's Run at the start-up settings, timed side by side
with the same Run writing an animated GIF (every 5th frame, 400 x 400 unless told otherwise),
alternating the two in every round. Prints the ratio's median, min and max for the wall time
(what the user waits) and for the processor time (the GIF is encoded on a second thread), and
the GIF's size.

Usage: bench/recording-cost.py [--build build] [--frames 1000] [--rounds 11] [--every 5] [--scale 2]
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def timed(args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(args, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def summary(name, ratios):
    print(f"{name:>28}: median {statistics.median(ratios):.3f}  min {min(ratios):.3f}  max {max(ratios):.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--frames", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--every", type=int, default=5)
    parser.add_argument("--scale", type=int, default=2)
    o = parser.parse_args()
    cli = os.path.join(o.build, "cli", "quorvale-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"no {cli}: build the project first (./test or cmake --build {o.build})")
    with tempfile.TemporaryDirectory() as folder:
        gif = os.path.join(folder, "run.gif")
        plain = [cli, "--seed", "1", "--frames", str(o.frames), "--quiet"]
        recorded = plain + ["--gif", gif, "--gif-every", str(o.every), "--gif-scale", str(o.scale)]
        walls, cpus, seconds = [], [], []
        for _ in range(o.rounds):
            wall_plain, cpu_plain = timed(plain)
            wall_recorded, cpu_recorded = timed(recorded)
            walls.append(wall_recorded / wall_plain)
            cpus.append(cpu_recorded / cpu_plain)
            seconds.append(wall_plain)
        size = os.path.getsize(gif)
    print(f"{o.frames} frames at the start-up settings, GIF every {o.every} frames at scale {o.scale}, {o.rounds} rounds")
    print(f"{'Run alone':>28}: median {statistics.median(seconds):.3f} s")
    summary("wall time, with / without", walls)
    summary("processor time, with / without", cpus)
    print(f"{'GIF size':>28}: {size / 1e6:.2f} MB")


if __name__ == "__main__":
    main()
