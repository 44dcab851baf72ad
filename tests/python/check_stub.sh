#!/usr/bin/env bash
# The stub agrees with the built package (stubtest), and a typed study type-checks against it.
# Usage: check_stub.sh PYTHON SOURCE_DIR (PYTHONPATH names the built package)
set -euo pipefail
python=$1
source=$2
"$python" -m mypy.stubtest quorvale --mypy-config-file "$source/python/mypy.ini" --allowlist "$source/python/stubtest-allowlist.txt"
"$python" -m mypy --config-file "$source/python/mypy.ini" --no-incremental --cache-dir=/dev/null "$source/tests/python/typed_use.py"
