"""What careful and hostile use of the newer surfaces meets: .npy headers numpy accepts, summaries
of Worlds of any side, memory that runs out in the middle of a Run, file names that are not UTF-8."""

import os
import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import quorvale as qv
from test_research import replayed


def npy_with_header(header, world):
    """An .npy file (format 2.0) of `world` whose header is `header`, however long."""
    header = header.encode()
    return b"\x93NUMPY\x02\x00" + len(header).to_bytes(4, "little") + header + world.astype(np.uint8).tobytes()


def test_an_npy_header_numpy_reads_opens_everywhere(tmp_path):
    world = np.random.default_rng(1).integers(0, 6, (40, 40))
    path = tmp_path / "padded.npy"
    path.write_bytes(npy_with_header("{'descr': '|u1', " + " " * 16000 + "'fortran_order': False, 'shape': (40, 40), }\n", world))
    assert np.array_equal(np.load(path, max_header_size=20000), world), "numpy reads it when told the header may be long"
    assert np.array_equal(qv.Simulation(side=40, open=path).world, world)
    alone = qv.Simulation(seed=1, side=40, open=path)
    alone.run(2)
    # A sweep takes the file's side as a Simulation does, or the side it is told.
    for rows in (qv.sweep(side=40, open=path, seeds=[1], frames=2), qv.sweep(open=path, seeds=[1], frames=2)):
        assert rows[0]["side"] == 40 and rows[0]["similar"] == qv.measures(alone.world)["similar"]


@pytest.mark.parametrize("side", [16, 40, 200])
@pytest.mark.parametrize("put", ["world", "assigned", "painted", "unpickled"])
def test_a_summary_of_a_world_put_in_place_replays_at_any_side(cli, tmp_path, side, put):
    import pickle

    world = np.random.default_rng(side).integers(0, 6, (side, side))
    if put == "world":
        sim = qv.Simulation(seed=4, side=side, world=world, rule=13)
    else:
        sim = qv.Simulation(seed=4, side=side, rule=13)
        if put == "painted":
            sim.paint(3, 3, 5)
            world = sim.world.copy()
        else:
            sim.world = world
        if put == "unpickled":
            sim = pickle.loads(pickle.dumps(sim))
    records = sim.run(20).records()
    sim.save_summary(tmp_path / "run.json")
    beside = tmp_path / "run.world.txt"
    assert np.array_equal(qv.Simulation(side=side, open=beside).world, world), "the file beside holds the World of its side"
    said, rows = replayed(cli, tmp_path / "run.json", tmp_path)
    assert said.returncode == 0, said.stderr
    assert rows == records


def test_summaries_under_other_names_keep_their_own_world_files(tmp_path):
    for name, seed in (("a.json", 1), ("a.yaml", 2), ("a", 3)):
        sim = qv.Simulation(seed=seed, world=qv.Simulation(seed=seed).world)
        sim.paint(0, 0, 5)
        sim.save_summary(tmp_path / name)
    besides = {"a.json": "a.world.txt", "a.yaml": "a.yaml.world.txt", "a": "a.world.txt"}
    # "a" and "a.json" are one summary's two spellings; the others have files of their own.
    assert np.array_equal(qv.Simulation(open=tmp_path / besides["a.yaml"]).world[0, 0], 5)
    for name in besides:
        summary = (tmp_path / name).read_text()
        assert besides[name] in summary


def run_python(code, memory_limit=None, stack_limit=None, timeout=300, cwd=None):
    def limited():
        import resource
        if stack_limit:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_limit, stack_limit))
        if memory_limit:
            resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p), OPENBLAS_NUM_THREADS="1")
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=timeout, env=env,
                          preexec_fn=limited, cwd=cwd)


def test_memory_that_runs_out_in_a_run_ends_it_between_frames_with_its_result():
    # A radius frame at side 3000 first makes the table of list places (36 MB): with the address
    # space held to what the process uses now, it finds no memory.
    done = run_python(
        """
        import resource
        import numpy as np
        import quorvale as qv

        sim = qv.Simulation(seed=2, side=3000, mobility=0)
        sim.run(2)
        sim.mobility = 5
        twin = sim.copy()
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + (24 << 20), resource.RLIM_INFINITY))
        try:
            sim.run(3)
            print("ran")
        except MemoryError as e:
            print("memory:", str(e).split(":")[0], len(e.result.moves))
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        print("whole:", sim._world_is_whole(), "same:", np.array_equal(sim.world, twin.world), sim.frame_number)
        print("copy whole:", sim.copy()._world_is_whole())
        assert np.array_equal(sim.run(3).moves, twin.run(3).moves)
        print("goes on as its twin")
        """
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "memory: not enough memory for the frame's tables 0",
        "whole: True same: True 2",
        "copy whole: True",
        "goes on as its twin",
    ]


@pytest.mark.parametrize("margin", [1, 3, 6, 12, 24, 48])
def test_memory_that_runs_out_keeping_frames_ends_the_run_with_every_frame_kept(margin):
    # A million measured frames at side 16 take about 100 MB to keep: wherever the address space
    # ends, the Run ends between frames with each frame it made in .result, and the message names
    # what found no memory.
    done = run_python(
        f"""
        import pickle, resource
        import quorvale as qv

        sim = qv.Simulation(seed=1, side=16, preference=0)
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + ({margin} << 20), resource.RLIM_INFINITY))
        try:
            sim.run(1000000, measure_every=1)
            print("ran")
        except MemoryError as e:
            r = e.result
            print(str(e).split(":")[0])
            print(len(r.moves) == sim.frame_number, len(r.measures["frame"]) == sim.frame_number + 1,
                  list(r.frame[-2:]) == [sim.frame_number - 1, sim.frame_number], r.measures["clusters"].dtype)
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        print(sim._world_is_whole(), len(sim.run(2).moves))
        """
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["not enough memory for keeping the Run's frames", "True True True int64", "True 2"]


def test_memory_that_runs_out_pickling_says_so():
    done = run_python(
        """
        import pickle, resource
        import quorvale as qv

        sim = qv.Simulation(seed=1, side=4000)
        size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + (8 << 20), resource.RLIM_INFINITY))
        for what in (lambda: pickle.dumps(sim), sim.copy):
            try:
                what()
            except MemoryError as e:
                print(e)
        """
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["not enough memory for pickling the Simulation", "not enough memory for copying the Simulation"]


def test_a_thread_that_cannot_be_started_is_memory_running_out(tmp_path):
    # Each new thread would take a stack of 1 GB, more than the address space left.
    done = run_python(
        """
        import quorvale as qv
        try:
            qv.sweep(seeds=range(6), frames=3, jobs=2)
        except MemoryError as e:
            print(e, "|", e.rows, list(e.not_started), e.cut_off)
        try:
            qv.Simulation(seed=1).run(3, gif="run.gif")
        except MemoryError as e:
            print(e)
        print(len(qv.Simulation(seed=1).run(3)))
        """,
        memory_limit=900 << 20, stack_limit=1 << 30, timeout=120, cwd=tmp_path)
    assert not (tmp_path / "run.gif").exists()
    assert done.returncode == 0, done.stderr
    reason = "a thread could not be started (the system has no memory or threads left for one)"
    assert done.stdout.splitlines() == [
        f"not enough memory for the sweep's jobs: {reason} | [] [0, 1, 2, 3, 4, 5] []",
        f"not enough memory: {reason}",
        "3",
    ]


def test_a_file_name_that_is_no_utf8_goes_through_summaries_pickles_sweeps_and_errors(cli, tmp_path):
    import pickle

    folder = os.fsencode(tmp_path)
    path = folder + b"/caf\xe9.txt"
    qv.Simulation(seed=6).save(path)
    sim = qv.Simulation(seed=6, open=path, rule=13)
    records = sim.run(10).records()
    opened = sim.summary()["settings"]["open"]
    assert bytes.fromhex(opened["path_bytes"]) == path and opened["path"].endswith("caf\ufffd.txt")
    again = pickle.loads(pickle.dumps(sim))
    assert again.summary()["settings"]["open"] == opened
    summary = folder + b"/run\xe9.json"
    sim.save_summary(summary)
    said = cli("--replay", os.fsdecode(summary), "--csv", "-", "--quiet", check=False)
    assert said.returncode == 0, said.stderr
    assert said.stdout.splitlines()[1:] == [",".join(map(str, r.values())) for r in records]
    row = qv.sweep(open=path, seeds=[1], frames=2)[0]
    assert os.fsencode(row["start"]) == path
    with pytest.raises(FileNotFoundError) as missing:
        qv.Simulation(open=folder + b"/gone\xe9.txt")
    assert os.fsencode(missing.value.filename) == folder + b"/gone\xe9.txt"


def test_a_recording_that_fails_carries_the_runs_frames():
    sim = qv.Simulation(seed=1)
    with pytest.raises(OSError, match="/dev/full: writing failed: No space left on device") as failed:
        sim.run(5, gif="/dev/full")
    assert len(failed.value.result.moves) == 5 and sim.frame_number == 5
    assert len(sim.run(2).moves) == 2, "the Simulation is not left running"


@pytest.mark.parametrize("output", ["save", "save_summary", "gif"])
def test_the_first_signal_ends_a_wait_on_a_fifo_output(tmp_path, output):
    # A FIFO nobody opens, or whose reader takes nothing: Ctrl-C raises KeyboardInterrupt there,
    # and another signal whose handler raises raises that; the Simulation is left usable. A
    # summary fits in a pipe: a reader that takes nothing holds it up only when nobody opened it.
    readers = (False,) if output == "save_summary" else (False, True)
    done = run_python(
        f"""
        import fcntl, os, signal, threading, time
        import quorvale as qv

        class Hung(Exception):
            pass

        def raise_hung(number, frame):
            raise Hung(signal.Signals(number).name)

        signal.signal(signal.SIGTERM, raise_hung)
        signal.signal(signal.SIGHUP, raise_hung)
        fifo = "fifo"
        os.mkfifo(fifo)

        def in_poll():
            for task in os.listdir("/proc/self/task"):
                with open(f"/proc/self/task/{{task}}/wchan") as f:
                    if "poll" in f.read():
                        return True
            return False

        def send_when_waiting(number):
            for _ in range(1000):
                if in_poll():
                    break
                time.sleep(0.01)
            os.kill(os.getpid(), number)

        sim = qv.Simulation(seed=1)
        for reader in {readers}:
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK) if reader else None
                if held is not None:
                    fcntl.fcntl(held, fcntl.F_SETPIPE_SZ, 4096)
                sender = threading.Thread(target=send_when_waiting, args=(number,))
                sender.start()
                began = time.monotonic()
                try:
                    if "{output}" == "save":
                        sim.save(fifo)
                    elif "{output}" == "save_summary":
                        sim.save_summary(fifo)
                    else:
                        sim.run(40, gif=fifo)
                    print("written")
                except KeyboardInterrupt as e:
                    print("KeyboardInterrupt", getattr(e, "result", None) is not None, time.monotonic() - began < 5)
                except Hung as e:
                    print("Hung", e, getattr(e, "result", None) is not None, time.monotonic() - began < 5)
                sender.join()
                if held is not None:
                    os.close(held)
        print(len(sim.run(2)), sim._world_is_whole())
        """,
        cwd=tmp_path, timeout=120,
    )
    assert done.returncode == 0, done.stderr
    expected = []
    for reader in readers:
        # A Run that waits on its GIF's reader carries its frames; one that found no reader made none.
        result = output == "gif" and reader
        expected += [f"KeyboardInterrupt {result} True", f"Hung SIGTERM {result} True", f"Hung SIGHUP {result} True"]
    assert done.stdout.splitlines() == expected + ["2 True"]
