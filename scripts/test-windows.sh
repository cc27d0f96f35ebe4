#!/usr/bin/env bash
# The Windows build and its tests under Wine. Cross-builds Tyx27.dll, the unit
# tests and tyx27-render.exe with mingw-w64 into build-win, then runs every test
# labelled "windows" in a throw-away Wine prefix on an Xvfb display of its own:
# the unit tests, the module's import and export tables, a default bank stored
# in the registry, the demo rendered through Tyx27.dll against the Linux build's
# render through Tyx27.so (build/, which scripts/test.sh makes first), and the
# editor window in a host of ours against the Linux build's picture of it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
build=$root/build-win
linux_build=${TYX_LINUX_BUILD_DIR:-$root/build}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver wineboot setarch cmake ninja Xvfb; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows.sh: $tool is missing; scripts/install-deps.sh --test installs it" >&2
    exit 1
  fi
done
if [[ ! -x "$linux_build/tools/tyx27-render" || ! -f "$linux_build/Tyx27.so" ]]; then
  echo "test-windows.sh: no Linux build in $linux_build to compare with; run scripts/test.sh" >&2
  exit 1
fi

# Wine's state lives in a prefix of its own, removed at the end; ~700 MB.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tyx27-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
anchor_pid=""
xvfb_pid=""
# Every Wine program with a fixed address layout, as cmake/wine-run.sh says why.
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)

finish() {
  local status=$?
  # A normal end of the server and every Wine process; never kill -9.
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n "$anchor_pid" ]]; then wait "$anchor_pid" 2>/dev/null || true; fi
  wineserver -w >/dev/null 2>&1 || true
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT

start=$SECONDS
# A display of our own for Wine's X11 driver (the editor window test), on the
# first free number, wide enough for the window at 200 %; no window manager,
# as on a bare X server.
Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp 3>"$scratch/display" \
  >"$scratch/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
if [[ ! -s "$scratch/display" ]]; then
  echo "test-windows.sh: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$scratch/display")"
# The server first, kept running, so no test program ever starts one with
# CTest's pipes; the prefix is made while the compiler works.
mkdir -p "$WINEPREFIX"
if ! wineserver -p >"$scratch/wineserver.log" 2>&1 </dev/null; then
  cat "$scratch/wineserver.log" >&2
  exit 1
fi
"${fixed_layout[@]}" wineboot --init >"$scratch/wineboot.log" 2>&1 </dev/null &
boot_pid=$!

echo "-- cross build (mingw-w64) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/cmake/wine-run.sh" \
  -DTYX_BUILD_BENCH=OFF -DTYX_LINUX_BUILD_DIR="$linux_build" >/dev/null
cmake --build "$build" -j "$jobs"
built=$SECONDS

if ! wait "$boot_pid"; then
  echo "test-windows.sh: wineboot --init failed:" >&2
  cat "$scratch/wineboot.log" >&2
  exit 1
fi
echo "-- Wine prefix ready in $WINEPREFIX"

# While one Windows process lives, Wine's services stay up between the tests.
"${fixed_layout[@]}" wine "$build/tests/windows/tyx27_wine_anchor.exe" >"$scratch/anchor.log" 2>&1 </dev/null &
anchor_pid=$!

(cd "$build" && ctest -L windows -j "$jobs" --output-on-failure --timeout 600)
echo "-- Windows part: build $((built - start)) s, tests $((SECONDS - built)) s"
