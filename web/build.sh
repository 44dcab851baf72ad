#!/usr/bin/env bash
# Builds the browser version into build-web/site: quorvale.js and quorvale.wasm (the core,
# compiled with Emscripten) beside the page's own files. That folder is the whole site; any
# static web host serves it.
# Usage: web/build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}
# Debian's Emscripten runs its JavaScript tools with the node on the PATH, which looks for
# Debian's node packages (acorn) only when told where they are.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/site"
cp web/site/* "$build/site/"
cp "$build/quorvale.js" "$build/quorvale.wasm" "$build/site/"
echo "built $build/site"
