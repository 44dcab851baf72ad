import csv
import io
import os
import struct
import subprocess

import pytest

CLI = os.environ.get("QUORVALE_CLI", "")


@pytest.fixture
def cli():
    """Runs quorvale-cli with the given arguments; returns the finished process."""
    if not CLI:
        pytest.skip("QUORVALE_CLI names no quorvale-cli")

    def run(*args, check=True):
        done = subprocess.run([CLI, *args], capture_output=True, text=True)
        if check:
            assert done.returncode == 0, done.stderr
        return done

    return run


def bmp_24(path, pixel):
    """A 200 x 200 24-bit BMP whose pixel (x, y) (y from the top) is pixel(x, y) = (r, g, b)."""
    rows = []
    for y in reversed(range(200)):  # stored bottom-up
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(200)))
        rows.append(row)  # 600 bytes: already a multiple of 4
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 200, 200, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def sweep_records(text):
    """quorvale-cli sweep's CSV as the rows Python gives: each run's side and start named (the CLI
    names them only where the sweep needs it), the rest as csv_records reads it."""
    rows = []
    for row in csv_records(text):
        named = {"side": row.pop("side", 200)}
        for key, value in row.items():
            if key == "seed" and "start" not in row:
                named["start"] = f"preset {row['preset']}"
            named[key] = value
        rows.append(named)
    return rows


def csv_records(text):
    """quorvale-cli's CSV as dicts: whole numbers as int, other numbers as float (read back
    exactly), blank columns as None, texts as they are."""
    def value(field):
        if field == "":
            return None
        for kind in (int, float):
            try:
                return kind(field)
            except ValueError:
                pass
        return field

    return [{name: value(field) for name, field in row.items()} for row in csv.DictReader(io.StringIO(text))]
