"""Runs a notebook headless, as a reader would from the top, and fails on the first cell that
raises. With --pictures DIR, the PNG pictures of its outputs are written there as NAME-K.png.

    PYTHONPATH=build/python python3 tests/python/run_notebook.py examples/study.ipynb [--pictures docs]
"""

import argparse
import base64
import pathlib
import sys
import time

import nbformat
from nbclient import NotebookClient


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("notebook")
    parser.add_argument("--pictures")
    a = parser.parse_args()
    path = pathlib.Path(a.notebook)
    notebook = nbformat.read(path, as_version=4)
    started = time.monotonic()
    # Run where the notebook lies, so that its relative paths are a reader's.
    NotebookClient(notebook, timeout=600, kernel_name="python3", resources={"metadata": {"path": str(path.parent)}}).execute()
    pictures = [base64.b64decode(output["data"]["image/png"])
                for cell in notebook.cells if cell.cell_type == "code"
                for output in cell.get("outputs", []) if "image/png" in output.get("data", {})]
    print(f"{path}: {len(notebook.cells)} cells, {len(pictures)} pictures, {time.monotonic() - started:.1f} s")
    if a.pictures:
        for k, png in enumerate(pictures, 1):
            (pathlib.Path(a.pictures) / f"{path.stem}-{k}.png").write_bytes(png)
    return 0 if pictures else 1


if __name__ == "__main__":
    sys.exit(main())
