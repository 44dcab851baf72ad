#!/usr/bin/env python3
"""Times quorvale-cli of this checkout against quorvale-cli of another commit, side by side.

Builds the other commit's quorvale-cli (once, into BUILD/baseline-COMMIT) the way this build is
made, then runs both on the same settings, alternating which goes first in each round, and
prints the ratio of their CPU times (this / the other: below 1 is faster) as median, min and
max over the rounds, and checks that both wrote the same CSV.

Usage: bench/compare-commit.py COMMIT [--build BUILD] [--rounds N]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

CASES = [
    ("rule 0, the start-up settings", ["--frames", "300"]),
    ('rule 0, mobility "50"', ["--frames", "80", "--mobility", "2"]),
    ('rule 0, mobility "5"', ["--frames", "80", "--mobility", "6"]),
    ('rule 0, mobility "1"', ["--frames", "80", "--mobility", "9"]),
    ('side 1000, mobility "200"', ["--frames", "4", "--side", "1000"]),
    ('side 1000, mobility "5"', ["--frames", "4", "--side", "1000", "--mobility", "6"]),
    ("rule 4 (a shape per color)", ["--frames", "300", "--rule", "4"]),
    ("rule 13 (block census)", ["--frames", "300", "--rule", "13"]),
    ("rule 14 (ring census)", ["--frames", "300", "--rule", "14"]),
    ("rule 17 (empty space)", ["--frames", "300", "--rule", "17"]),
]


def build_baseline(source: pathlib.Path, build: pathlib.Path, commit: str) -> pathlib.Path:
    build_type, python = "RelWithDebInfo", False
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_BUILD_TYPE:"):
            build_type = line.split("=", 1)[1] or build_type
        if line.startswith("QUORVALE_BUILD_PYTHON:"):
            python = line.split("=", 1)[1].upper() in ("ON", "TRUE", "1", "YES")
    # A build with the Python module makes every library position-independent with hidden
    # symbols, quorvale-cli's code too, which moves its speed by a few percent: the other commit's
    # is built so as well.
    made_as = ["-DCMAKE_POSITION_INDEPENDENT_CODE=ON", "-DCMAKE_CXX_VISIBILITY_PRESET=hidden",
               "-DCMAKE_VISIBILITY_INLINES_HIDDEN=ON"] if python else []
    base = build / f"baseline-{commit}{'-pic' if python else ''}"
    cli = base / "build" / "cli" / "quorvale-cli"
    if cli.exists():
        return cli
    src = base / "src"
    src.mkdir(parents=True, exist_ok=True)
    archive = subprocess.run(["git", "-C", str(source), "archive", commit], check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", str(src)], input=archive, check=True)
    subprocess.run(["cmake", "-S", str(src), "-B", str(base / "build"), f"-DCMAKE_BUILD_TYPE={build_type}", "-DQUORVALE_BUILD_TESTS=OFF",
                    "-DQUORVALE_BUILD_BENCH=OFF", "-DQUORVALE_BUILD_WINDOW=OFF", "-DQUORVALE_BUILD_PYTHON=OFF"] + made_as,
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(base / "build"), "--target", "quorvale-cli", f"-j{os.cpu_count()}"], check=True,
                   stdout=subprocess.DEVNULL)
    return cli


def cpu_seconds(program: pathlib.Path, args: list, csv: str) -> float:
    pid = os.spawnv(os.P_NOWAIT, str(program), [str(program), "--seed", "1", "--quiet", "--csv", csv] + args)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"{program} {' '.join(args)} failed")
    return usage.ru_utime + usage.ru_stime


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("commit")
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=15)
    o = parser.parse_args()
    source = pathlib.Path(__file__).resolve().parent.parent
    build = (source / o.build).resolve()
    ours = build / "cli" / "quorvale-cli"
    if not ours.exists():
        sys.exit(f"no {ours}: build the project first (./test or cmake --build {o.build})")
    theirs = build_baseline(source, build, o.commit)
    print(f"CPU time of quorvale-cli / quorvale-cli of {o.commit}, seed 1, {o.rounds} rounds:")
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in CASES:
            ratios = []
            for r in range(o.rounds):
                order = [("ours", ours), ("theirs", theirs)]
                if r % 2:
                    order.reverse()
                times = {who: cpu_seconds(program, args, os.path.join(tmp, who + ".csv")) for who, program in order}
                ratios.append(times["ours"] / times["theirs"])
            same = pathlib.Path(tmp, "ours.csv").read_bytes() == pathlib.Path(tmp, "theirs.csv").read_bytes()
            print(f"  {name:32} median {statistics.median(ratios):5.3f}   min {min(ratios):5.3f}   max {max(ratios):5.3f}"
                  f"   {'same CSV' if same else 'THE CSV DIFFERS'}")


if __name__ == "__main__":
    main()
