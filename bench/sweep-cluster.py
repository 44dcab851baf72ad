"""Sweeps on a dask cluster of worker processes beside the same sweep on as many threads, round
after round, the cluster started once before the first round, as a study starts it.

Each round times three ways of running one sweep, in turn: qv.sweep(jobs=W), qv.sweep(executor=
client) (chunks of every n-th run, the default), and the sweep cut into contiguous chunks of the
same size (qv.sweep_chunks, as executor= cut it before), and checks that all three give the same
rows. It prints the wall-time ratios over jobs=W as median, min and max over the rounds.

    PYTHONPATH=build/python /usr/bin/python3 bench/sweep-cluster.py [--study threshold|equal]
        [--workers 3] [--rounds 3]

--study threshold: a study of thresholds (rule 0, preference 0..8, two and four equal colors,
six shares of empty cells from 4 % to 48 %, 8 seeds: 864 runs of up to 3000 frames, measured
every 10, each stopped when similar settles within 2e-3 over 5 measures). A run at preference 5 or
more freezes in a few frames, one at 2 moves for thousands, and the sweep's order puts them in
long stretches.
--study equal: 240 runs alike (seeds 1..240, 200 frames at side 200).
"""

import argparse
import statistics
import time

import quorvale as qv


def threshold_study():
    shares = []
    for empty in (4, 12, 20, 28, 36, 48):
        shares.append(((100 - empty) // 2, (100 - empty) // 2, 0, 0))
        shares.append(((100 - empty) // 4,) * 4)
    return dict(rules=0, preference=range(0, 9), percent=shares, seeds=range(1, 9), frames=3000, measure_every=10,
                until=qv.settled("similar", 2e-3, window=5))


def equal_study():
    return dict(seeds=range(1, 241), frames=200)


def contiguous(client, sweep):
    """The sweep as executor= ran it before: contiguous chunks of about four a worker."""
    workers = sum(client.nthreads().values())
    runs = sum(len(chunk.runs) for chunk in qv.sweep_chunks(**sweep))
    chunks = qv.sweep_chunks(chunk=max(1, -(-runs // (4 * workers))), **sweep)
    results = [future.result() for future in [client.submit(chunk) for chunk in chunks]]
    if "measure_every" not in sweep:
        return [row for rows in results for row in rows]
    return [row for rows, _ in results for row in rows], [row for _, frames in results for row in frames]


def rows_of(result):
    if isinstance(result, tuple):
        return result
    runs = getattr(result, "runs", result)
    return runs, getattr(result, "frames", None)


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, rows_of(result)


def summary(name, ratios):
    return f"{name}: median {statistics.median(ratios):.3f}, min {min(ratios):.3f}, max {max(ratios):.3f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--study", choices=("threshold", "equal"), default="threshold")
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=3)
    a = parser.parse_args()
    from distributed import Client, LocalCluster

    sweep = threshold_study() if a.study == "threshold" else equal_study()
    w = a.workers
    with LocalCluster(n_workers=w, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, Client(cluster) as client:
        spread_ratios, contiguous_ratios = [], []
        for k in range(a.rounds):
            ways = [("jobs", lambda: qv.sweep(jobs=w, **sweep)), ("spread", lambda: qv.sweep(executor=client, **sweep)),
                    ("contiguous", lambda: contiguous(client, sweep))]
            # Each round starts with another of the three.
            ways = ways[k % 3:] + ways[:k % 3]
            seconds, rows = {}, {}
            for name, work in ways:
                seconds[name], rows[name] = timed(work)
            assert rows["spread"] == rows["jobs"] == rows["contiguous"]
            spread_ratios.append(seconds["spread"] / seconds["jobs"])
            contiguous_ratios.append(seconds["contiguous"] / seconds["jobs"])
            print(f"round {k + 1}: jobs={w} {seconds['jobs']:6.2f} s, {w} dask workers {seconds['spread']:6.2f} s "
                  f"(contiguous chunks {seconds['contiguous']:6.2f} s), {len(rows['jobs'][0])} runs", flush=True)
    print(summary(f"{w} dask workers / jobs={w}", spread_ratios))
    print(summary(f"{w} dask workers, contiguous chunks / jobs={w}", contiguous_ratios))


if __name__ == "__main__":
    main()
