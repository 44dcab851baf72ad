#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins fonts-liberation fonts-dejavu-core
  libcli11-dev nlohmann-json3-dev libgif-dev libpng-dev nettle-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  valgrind time
  python3-dev python3-numpy pybind11-dev python3-pytest python3-venv python3-pip python3-setuptools python3-wheel
  python3-matplotlib python3-pandas python3-scipy python3-distributed python3-mpi4py openmpi-bin python3-hypothesis python3-tqdm python3-nbclient python3-nbformat python3-ipykernel mypy
  emscripten node-acorn chromium
  clang-format qt6-svg-dev help2man desktop-file-utils appstream lintian file man-db dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser tests' packages come with npm, which Debian's own Node.js lacks; a Node.js from
# elsewhere brings its npm along, and Debian's would clash with it.
command -v npm > /dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
