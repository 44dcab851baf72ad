#!/usr/bin/env python3
"""The teaching model's cost beside the start-up Run's, side by side in one process.

Runs quorvale-bench's BM_SchellingActivation (an activated agent, relocate random, torus, side 200,
two colors of 45 %, ten steps from the start) and BM_SchellingSearchingMove (a move under happy and
nearest at sides 200 and 1000) interleaved with BM_AttemptByRule/0 (an attempt of the start-up Run),
and prints each one's ratio to the start-up attempt of the same repetition (median, min, max): 1.5
means an activated agent costs half as much again as an attempt.

Usage: bench/compare-schelling.py [--bench BUILD/bench/quorvale-bench] [--repetitions 11]
"""
import argparse
import json
import pathlib
import statistics
import subprocess

HERE = pathlib.Path(__file__).resolve().parent


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", type=pathlib.Path, default=HERE.parent / "build" / "bench" / "quorvale-bench")
    parser.add_argument("--repetitions", type=int, default=11)
    args = parser.parse_args()
    said = subprocess.run(
        [str(args.bench), "--benchmark_filter=BM_AttemptByRule/0$|BM_Schelling", f"--benchmark_repetitions={args.repetitions}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True)
    runs = [b for b in json.loads(said.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    attempt = {b["repetition_index"]: b["ns_per_attempt"] for b in runs if b["run_name"] == "BM_AttemptByRule/0"}
    print(f"start-up attempt: {statistics.median(attempt.values()) * 1e9:.2f} ns (median of {len(attempt)})")
    names = sorted({b["run_name"] for b in runs if b["run_name"].startswith("BM_Schelling")})
    for name in names:
        for counter in ("ns_per_agent", "ns_per_move"):
            values = {b["repetition_index"]: b[counter] for b in runs if b["run_name"] == name and counter in b}
            if not values:
                continue
            ratios = [values[k] / attempt[k] for k in values if k in attempt]
            print(f"{name} {counter}: {statistics.median(values.values()) * 1e9:.1f} ns, "
                  f"{statistics.median(ratios):.3f} ({min(ratios):.3f}-{max(ratios):.3f}) x an attempt")


if __name__ == "__main__":
    main()
