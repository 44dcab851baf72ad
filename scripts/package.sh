#!/usr/bin/env bash
# Builds the Debian package (build/quorvale_VERSION_ARCH.deb) and, when the browser version is
# built, a .tar.gz of its site for static hosting (build/quorvale-web-VERSION.tar.gz).
# `./run package` calls this after setting up what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB > /dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(ls "$build"/quorvale_"$version"_*.deb)
echo "$deb"
if [ -f build-web/site/index.html ]; then
  tar -czf "$build/quorvale-web-$version.tar.gz" --owner=0 --group=0 -C build-web site
  echo "$build/quorvale-web-$version.tar.gz"
fi
