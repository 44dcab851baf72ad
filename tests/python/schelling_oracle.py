"""The teaching model written out plainly, for the tests to hold the engine to: slow, and kept apart
from the engine's code. A World is a numpy array [row, column] of cell codes; cell (x, y) is
world[y, x], x the column.

`Oracle` follows the engine's random source draw for draw (xoshiro256++ seeded by SplitMix64,
32-bit multiply-shift draws with Lemire's redraw) and its lists of cells (agents and empty cells
in column-major order, a move swapping the two cells' entries in place), so that from a World given
as an array and a seed it makes the very same steps. `step_with` runs the same model with any
random source of Python's, for comparisons over seeds that need no draw to match."""

import numpy as np

MASK = (1 << 64) - 1
EMPTY, BARRIER = 0, 5


class Xoshiro:
    def __init__(self, seed):
        self.s = []
        for _ in range(4):
            seed = (seed + 0x9E3779B97F4A7C15) & MASK
            z = seed
            z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
            z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
            self.s.append(z ^ (z >> 31))

    @staticmethod
    def _rotl(x, k):
        return ((x << k) | (x >> (64 - k))) & MASK

    def next64(self):
        s = self.s
        result = (self._rotl((s[0] + s[3]) & MASK, 23) + s[0]) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = self._rotl(s[3], 45)
        return result

    def below(self, n):
        product = (self.next64() >> 32) * n
        if (product & 0xFFFFFFFF) < n:
            threshold = ((1 << 32) - n) % n
            while (product & 0xFFFFFFFF) < threshold:
                product = (self.next64() >> 32) * n
        return product >> 32


class Settings:
    def __init__(self, similar_wanted=0.3, alike_wanted=None, similar_max=1.0, radius=1, shape="moore", edges="torus",
                 update="sequential", relocate="random"):
        four = lambda v: tuple(v) if isinstance(v, (tuple, list)) else (v,) * 4
        self.similar_wanted = four(similar_wanted)
        self.alike_wanted = None if alike_wanted is None else four(alike_wanted)
        self.similar_max = four(similar_max)
        self.radius, self.shape, self.edges, self.update, self.relocate = radius, shape, edges, update, relocate

    def keywords(self):
        k = dict(model="schelling", similar_max=self.similar_max, radius=self.radius, shape=self.shape, edges=self.edges,
                 update=self.update, relocate=self.relocate)
        if self.alike_wanted is None:
            k["similar_wanted"] = self.similar_wanted
        else:
            k["alike_wanted"] = self.alike_wanted
        return k


def distance(s, side, a, b):
    dx, dy = abs(a[0] - b[0]), abs(a[1] - b[1])
    if s.edges == "torus":
        dx, dy = min(dx, side - dx), min(dy, side - dy)
    return dx + dy if s.shape == "vonneumann" else max(dx, dy)


def neighbors(s, side, cell):
    """The cells within the radius, each once, the cell itself not among them."""
    x, y = cell
    found = set()
    for dx in range(-s.radius, s.radius + 1):
        for dy in range(-s.radius, s.radius + 1):
            if s.shape == "vonneumann" and abs(dx) + abs(dy) > s.radius:
                continue
            nx, ny = x + dx, y + dy
            if s.edges == "torus":
                nx, ny = nx % side, ny % side
            elif not (0 <= nx < side and 0 <= ny < side):
                continue
            if (nx, ny) != (x, y):
                found.add((nx, ny))
    return found


def happy(s, world, cell, color, left=None):
    side = world.shape[0]
    occupied = alike = 0
    for nx, ny in neighbors(s, side, cell):
        if (nx, ny) == left:
            continue
        code = int(world[ny, nx])
        if 1 <= code <= 4:
            occupied += 1
            alike += code == color
    k = color - 1
    if occupied and alike / occupied > s.similar_max[k]:
        return False
    if s.alike_wanted is not None:
        return alike >= s.alike_wanted[k]
    return occupied == 0 or alike / occupied >= s.similar_wanted[k]


def pooled_similar(world):
    """Same-color pairs over all pairs of agent neighbors, 8 neighbors on the torus."""
    side = world.shape[0]
    same = pairs = 0
    for y in range(side):
        for x in range(side):
            code = int(world[y, x])
            if not 1 <= code <= 4:
                continue
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (dx, dy) == (0, 0):
                        continue
                    other = int(world[(y + dy) % side, (x + dx) % side])
                    if 1 <= other <= 4:
                        pairs += 1
                        same += other == code
    return same / pairs if pairs else 0.0


class Oracle:
    """The engine's steps, draw for draw, from a World given as an array and a seed."""

    def __init__(self, world, seed, settings):
        self.world = np.array(world, dtype=np.uint8)
        self.side = self.world.shape[0]
        self.random = Xoshiro(seed)
        self.s = settings
        cells = [(x, y) for x in range(self.side) for y in range(self.side)]
        self.agents = [c for c in cells if 1 <= self.world[c[1], c[0]] <= 4]
        self.empty = [c for c in cells if self.world[c[1], c[0]] == EMPTY]
        self.moves = [0] * len(self.agents)

    def _destination(self, home, color, choose):
        s, world = self.s, self.world
        if s.relocate == "random":
            return choose(len(self.empty))
        found, best = [], None
        for q, cell in enumerate(self.empty):
            if s.relocate == "nearest":
                d = distance(s, self.side, home, cell)
                if best is not None and d > best:
                    continue
                if not happy(s, world, cell, color, left=home):
                    continue
                if best is None or d < best:
                    best, found = d, []
                found.append(q)
            elif happy(s, world, cell, color, left=home):
                found.append(q)
        return found[choose(len(found))] if found else None

    def step(self, choose=None):
        """One step; the moves by color (cyan, magenta, yellow, silver)."""
        choose = choose or self.random.below
        moved = [0, 0, 0, 0]
        n = len(self.agents)
        if n == 0 or not self.empty:
            return moved
        s, world = self.s, self.world
        unhappy_at_start = [not happy(s, world, c, int(world[c[1], c[0]])) for c in self.agents]
        order = list(range(n))
        for i in range(n - 1):
            j = i + choose(n - i)
            order[i], order[j] = order[j], order[i]
        for place in order:
            home = self.agents[place]
            color = int(world[home[1], home[0]])
            unhappy = unhappy_at_start[place] if s.update == "synchronous" else not happy(s, world, home, color)
            if not unhappy:
                continue
            q = self._destination(home, color, choose)
            if q is None:
                continue
            dest = self.empty[q]
            world[dest[1], dest[0]], world[home[1], home[0]] = color, EMPTY
            self.agents[place], self.empty[q] = dest, home
            self.moves[place] += 1
            moved[color - 1] += 1
        return moved
