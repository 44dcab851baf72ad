#!/usr/bin/env bash
# Installs the package the documented way, into a new virtual environment, offline, from the
# checkout; then runs a few frames and the example at a tiny size with the installed package.
# Usage: install_in_venv.sh PYTHON SOURCE
set -euo pipefail
python=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$source"
cd "$work" # away from the checkout, so that only the installed package can be imported
"$work/venv/bin/python" - <<'PY'
import quorvale as qv
assert qv.__file__.startswith(__import__("sys").prefix), qv.__file__
sim = qv.Simulation(seed=1)
moves = sim.run(frames=5)
assert moves.shape == (5, 5) and sim.end == "limit", (moves, sim.end)
print("installed:", qv.__file__)
PY
"$work/venv/bin/python" "$source/examples/phase_diagram.py" --rules 0,13 --preferences 2-4 --seeds 2 --frames 5 \
  --jobs 2 --out "$work/phase.png"
test -s "$work/phase.png"
