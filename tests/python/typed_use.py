"""A study as a typed program: mypy checks it against the package's stub (it is not a test that
pytest runs). Each line is a use the stub must accept, with the types it must give."""

import copy
import pickle

import numpy as np

import quorvale as qv

sim = qv.Simulation(seed=np.int64(1), percent=[30, 30, 30, 0], rule=13, shape="tong")
city = np.zeros((200, 200), np.int64)
branch = qv.Simulation(seed=2, world=city)
branch.world = np.ones((200, 200), np.int32)
result = sim.run(100, measure_every=10, keep_moves=False)
moves: np.ndarray = result.moves
total: int = int(result[:, 4].sum())
rows: list[dict[str, object]] = result.records()
clusters: int = sim.measures()["clusters"]
share: float = qv.measures(city)["similar"] + clusters
twin: qv.Simulation = copy.deepcopy(sim.copy())
again: qv.Simulation = pickle.loads(pickle.dumps(twin))
summary = again.summary()
runs, frames = qv.sweep(rules=[0, 13], preference=range(9), worlds={"city": city}, measure_every=5)
plain = qv.sweep(seeds="1-3", percent=[(30, 30, 30, 0)], open=["a.txt"], callback=print, progress=True)
name: str = qv.RULES[0] + qv.CELL_COLORS[1] + str(qv.build["commit"])
