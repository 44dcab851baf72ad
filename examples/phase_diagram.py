"""The mean `similar` measure after a Run, against the preference threshold, one line per rule:
a sweep over preferences, rules and seeds, drawn as a PNG.

    python3 examples/phase_diagram.py [--rules 0,13,14] [--preferences 0-8] [--seeds 5]
                                      [--frames 500] [--out phase_diagram.png]
"""

import argparse
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import quorvale as qv  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rules", default="0,13,14", help="rules, as quorvale-cli takes them")
    parser.add_argument("--preferences", default="0-8", help="preference thresholds")
    parser.add_argument("--seeds", type=int, default=5, help="seeds 1..N for every point")
    parser.add_argument("--frames", type=int, default=500, help="frame limit of each Run")
    parser.add_argument("--jobs", type=int, default=None)
    parser.add_argument("--out", default="phase_diagram.png")
    a = parser.parse_args()

    rows = qv.sweep(rules=a.rules, preference=a.preferences, seeds=range(1, a.seeds + 1), frames=a.frames, jobs=a.jobs)
    similar = defaultdict(list)
    for row in rows:
        similar[row["rule"], row["preference"]].append(row["similar"])

    fig, ax = plt.subplots(figsize=(6, 4), dpi=100)
    for rule in sorted({rule for rule, _ in similar}):
        points = sorted((p, sum(v) / len(v)) for (r, p), v in similar.items() if r == rule)
        ax.plot([p for p, _ in points], [s for _, s in points], marker="o", label=f"rule {rule}")
    ax.set_xlabel("preference threshold")
    ax.set_ylabel(f"mean similar after {a.frames} frames ({a.seeds} seeds)")
    ax.set_ylim(0, 1)
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(a.out)
    print(f"{a.out}: {len(rows)} runs")


if __name__ == "__main__":
    main()
