"""A sweep of 200 runs at side 400 on a dask cluster of two worker processes, beside the same sweep
on one thread, round after round; the ratio (cluster / one thread) as median, min and max over
the rounds, with the cluster started before the first round, as a study starts it once.

    PYTHONPATH=build/python /usr/bin/python3 bench/sweep-cluster.py [--rounds 5] [--frames 40]
"""

import argparse
import statistics
import time

import quorvale as qv


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=40)
    a = parser.parse_args()
    from distributed import Client, LocalCluster

    sweep = dict(side=400, rules=[0, 13], preference=range(2, 7), seeds=range(1, 21), frames=a.frames)
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, Client(cluster) as client:
        ratios = []
        for k in range(a.rounds):
            alone, rows = timed(lambda: qv.sweep(jobs=1, **sweep))
            spread, cluster_rows = timed(lambda: qv.sweep(executor=client, **sweep))
            assert cluster_rows == rows and len(rows) == 200
            ratios.append(spread / alone)
            print(f"round {k + 1}: jobs=1 {alone:6.2f} s, 2 dask workers {spread:6.2f} s, ratio {spread / alone:.3f}")
    print(f"ratio (2 dask workers / jobs=1): median {statistics.median(ratios):.3f}, min {min(ratios):.3f}, max {max(ratios):.3f}")


if __name__ == "__main__":
    main()
