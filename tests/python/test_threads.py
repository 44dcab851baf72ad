"""Simulations from threads: a thread pool as the package's first use, and pictures made on
threads that end before the interpreter does. Each runs in a fresh interpreter, since what is
tested happens at first use and at exit."""

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

HERE = os.path.dirname(__file__)


def run_python(code, *, under_valgrind=False, timeout=120):
    command = [sys.executable, "-c", textwrap.dedent(code)]
    if under_valgrind:
        command = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=no"] + command
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env)


def test_a_thread_pool_can_be_the_first_use():
    done = run_python(
        """
        import quorvale as qv
        from concurrent.futures import ThreadPoolExecutor
        with ThreadPoolExecutor(2) as pool:
            moves = list(pool.map(lambda seed: qv.Simulation(seed=seed).run(300), range(4)))
        alone = [qv.Simulation(seed=seed).run(300) for seed in range(4)]
        assert all((a == b).all() for a, b in zip(moves, alone))
        print("same")
        """,
        timeout=60,
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout == "same\n"


@pytest.mark.skipif(shutil.which("valgrind") is None, reason="needs valgrind")
def test_pictures_and_bitmaps_from_threads_that_end_leave_the_exit_clean(tmp_path):
    done = run_python(
        f"""
        import sys, threading
        sys.path.insert(0, {HERE!r})
        import quorvale as qv
        from conftest import bmp_24
        folder = {str(tmp_path)!r}
        bmp_24(folder + "/map.bmp", lambda x, y: (255, 255, 255) if x < 3 else (0, 0, 0))

        def plain():
            qv.Simulation(seed=1).run(5)

        def pictures(k):
            sim = qv.Simulation(seed=k, bitmap=folder + "/map.bmp", bitmap_world=True)
            sim.run(3, png_dir=folder + f"/png{{k}}", gif=folder + f"/run{{k}}.gif")

        for target, args in [(plain, ()), (pictures, (1,)), (pictures, (2,))]:
            thread = threading.Thread(target=target, args=args)
            thread.start()
            thread.join()
        both = [threading.Thread(target=pictures, args=(k,)) for k in (3, 4)]
        for thread in both:
            thread.start()
        for thread in both:
            thread.join()
        print("ended")
        """,
        under_valgrind=True,
        timeout=600,
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ended\n"
    assert "Invalid" not in done.stderr, done.stderr
    for k in (1, 2, 3, 4):
        assert (tmp_path / f"run{k}.gif").stat().st_size > 0
        assert sorted(p.name for p in (tmp_path / f"png{k}").iterdir())[0] == "frame-000000.png"
