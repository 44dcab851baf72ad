"""A pickled Simulation's state taken apart and put together again as the program writes it, so
that tests can damage or craft one: the bytes hold a magic line, the length of a JSON record
(seed, settings, the last Run's end, the record of the Runs), the record, the World's snapshot
(which ends in a check of its own), and a check of everything before it."""

import json

MAGIC = b"quorvale simulation 2\n"


def check_of(data):
    """The program's check of saved bytes: a word at a time, each mixed in by a bijection."""
    mask = (1 << 64) - 1
    check = 0x9E3779B97F4A7C15 ^ len(data)
    for at in range(0, len(data), 8):
        word = int.from_bytes(data[at:at + 8], "little")
        check = ((check ^ word) * 0xFF51AFD7ED558CCD) & mask
        check ^= check >> 29
    return check


class Pickled:
    """The parts of sim.__getstate__(): `record` (a dict) and `snapshot` (bytes, its own check
    last); state() puts them together with a fresh check."""

    def __init__(self, sim):
        version, blob = sim.__getstate__()
        assert version == 2 and blob.startswith(MAGIC)
        assert int.from_bytes(blob[-8:], "little") == check_of(blob[:-8])
        at = len(MAGIC)
        length = int.from_bytes(blob[at:at + 8], "little")
        self.record = json.loads(blob[at + 8:at + 8 + length])
        self.snapshot = blob[at + 8 + length:-8]

    def with_snapshot(self, body, checked=True):
        """The snapshot `body` (without its check), given its check unless told not to."""
        self.snapshot = body + (check_of(body).to_bytes(8, "little") if checked else b"")
        return self

    def state(self):
        record = json.dumps(self.record).encode()
        blob = MAGIC + len(record).to_bytes(8, "little") + record + self.snapshot
        return 2, blob + check_of(blob).to_bytes(8, "little")

    # The end of a snapshot: the random state (4 words), the frame number, the population and six
    # carried values, then its check.
    def frame_at(self):
        return len(self.snapshot) - 8 - 8 * 8

    def random_at(self):
        return self.frame_at() - 4 * 8
