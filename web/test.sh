#!/usr/bin/env bash
# Builds the browser version and runs its tests in Debian's chromium (puppeteer-core from npm).
# The desktop build must exist: the tests ask quorvale-cli and the bitmap tools for the desktop's
# answers, and its Python package the measures'. Usage: web/test.sh [DESKTOP_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
desktop=$(realpath "${1:-build}")
web/build.sh
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
QUORVALE_SITE=$PWD/build-web/site QUORVALE_CLI=$desktop/cli/quorvale-cli QUORVALE_TOOLS=$desktop/tests QUORVALE_PYTHONPATH=$desktop/python \
  node --test web/tests/form.test.mjs web/tests/link.test.mjs web/tests/lessons.test.mjs
