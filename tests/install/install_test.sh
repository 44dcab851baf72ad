#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as an installed program: the installed
# quorvale-cli gives the build's Run, both programs tell their version, the desktop entry and the
# AppStream metadata validate, the man pages render, the Python package imports from the prefix.
# Then the Debian package: built, listed, unpacked, its quorvale-cli run from there, and lintian
# with no error.
set -euo pipefail
build=$(cd "$1" && pwd)
python=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix=$scratch/prefix
# Stripped, as a package installs it: debug information names the build's folders on purpose.
cmake --install "$build" --prefix "$prefix" --strip > "$scratch/install.log"
for file in bin/quorvale bin/quorvale-cli share/applications/org.quorvale.Quorvale.desktop \
    share/metainfo/org.quorvale.Quorvale.metainfo.xml share/icons/hicolor/scalable/apps/org.quorvale.Quorvale.svg \
    share/icons/hicolor/48x48/apps/org.quorvale.Quorvale.png share/icons/hicolor/256x256/apps/org.quorvale.Quorvale.png \
    share/man/man1/quorvale.1.gz share/man/man1/quorvale-cli.1.gz share/doc/quorvale/copyright; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
! grep -rq --binary-files=text "$build" "$prefix/bin" "$prefix/lib" || fail "a build path is baked into the installed programs"
# The browser site comes along when it was built.
site=$(sed -n 's/^QUORVALE_WEB_SITE:PATH=//p' "$build/CMakeCache.txt")
if [ -f "$site/index.html" ]; then
  for file in index.html form.js quorvale.js quorvale.wasm; do
    cmp -s "$site/$file" "$prefix/share/quorvale/web/$file" || fail "the browser site's $file is not installed"
  done
fi

args=(--seed 11 --frames 20 --rule 13 --csv -)
[ "$("$prefix/bin/quorvale-cli" "${args[@]}")" = "$("$build/cli/quorvale-cli" "${args[@]}")" ] \
  || fail "the installed quorvale-cli's Run differs from the build's"
"$prefix/bin/quorvale-cli" --version | head -1 | grep -qx "quorvale-cli [0-9.]*" || fail "quorvale-cli --version"
QT_QPA_PLATFORM=offscreen "$prefix/bin/quorvale" --version | head -1 | grep -qx "quorvale [0-9.]*" || fail "quorvale --version"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quorvale" --help | grep -q -- "-platform" || fail "quorvale --help lists no Qt option"

desktop-file-validate "$prefix/share/applications/org.quorvale.Quorvale.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.quorvale.Quorvale.metainfo.xml" > "$scratch/appstream.log" \
  || { cat "$scratch/appstream.log"; fail "the AppStream metadata does not validate"; }
for page in quorvale quorvale-cli; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2> "$scratch/man.err" > "$scratch/$page.txt" || fail "man -l $page"
  [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "man -l $page warns"; }
  grep -q "^SYNOPSIS\|^DESCRIPTION" "$scratch/$page.txt" || fail "the man page of $page has no description"
done
grep -q -- "--preference" "$scratch/quorvale-cli.txt" || fail "the man page of quorvale-cli lacks its options"

site=$(find "$prefix/lib" -path "*/quorvale/__init__.py" | head -1)
[ -n "$site" ] || fail "the Python package is not installed"
PYTHONPATH=$(dirname "$(dirname "$site")") "$python" -c "
import quorvale as qv, sys
assert qv.__file__.startswith('$prefix'), qv.__file__
assert qv.__version__ == sys.argv[1], qv.__version__
assert qv.Simulation(seed=11).run(3).shape == (3, 5)
" "$("$prefix/bin/quorvale-cli" --version | head -1 | cut -d' ' -f2)"

(cd "$build" && cpack -G DEB -B "$scratch/deb" > "$scratch/cpack.log") || { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/deb/quorvale_*_*.deb)
dpkg-deb --contents "$deb" > "$scratch/contents.txt"
for file in ./usr/bin/quorvale ./usr/bin/quorvale-cli ./usr/share/applications/org.quorvale.Quorvale.desktop \
    ./usr/share/man/man1/quorvale-cli.1.gz ./usr/share/doc/quorvale/copyright; do
  grep -q " $file\$" "$scratch/contents.txt" || fail "the package lacks $file"
done
dpkg-deb --field "$deb" Depends | grep -q "libqt6widgets6" || fail "the package's Depends lack Qt"
# The window's layout is measured in Liberation Sans: without it the captions are cut.
dpkg-deb --field "$deb" Depends | tr ',' '\n' | grep -qx " *fonts-liberation" || fail "the package does not depend on fonts-liberation"
dpkg-deb -x "$deb" "$scratch/unpacked"
[ "$("$scratch/unpacked/usr/bin/quorvale-cli" "${args[@]}")" = "$("$build/cli/quorvale-cli" "${args[@]}")" ] \
  || fail "the packaged quorvale-cli's Run differs from the build's"
# The Python package is byte-compiled on install and cleaned on removal: the maintainer scripts
# call Debian's tools for the package, and those tools, run on the unpacked package's folder,
# leave no byte code behind.
if [ -n "$(find "$scratch/unpacked" -path "*/quorvale/__init__.py")" ]; then
  dpkg-deb -e "$deb" "$scratch/control"
  grep -qx "	py3compile -p quorvale" "$scratch/control/postinst" || fail "postinst does not byte-compile the Python package"
  grep -qx "	py3clean -p quorvale" "$scratch/control/prerm" || fail "prerm does not clean the Python package's byte code"
  packaged=$(dirname "$(find "$scratch/unpacked" -path "*/quorvale/__init__.py")")
  py3compile "$packaged"
  [ -n "$(find "$packaged" -name "*.pyc")" ] || fail "py3compile made no byte code"
  py3clean "$packaged"
  [ -z "$(find "$packaged" -name "__pycache__")" ] || fail "py3clean left byte code behind"
fi
lintian --no-tag-display-limit "$deb" > "$scratch/lintian.txt" 2>&1 || true
if grep -q "^E: " "$scratch/lintian.txt"; then
  cat "$scratch/lintian.txt"
  fail "lintian finds errors"
fi
echo "installed, packaged and checked: $(basename "$deb")"
