#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR of
# the Windows build). scripts/test-windows.sh prepares the Wine prefix and keeps
# its server running; this only starts the program.
#
# Wine's own output goes to files that are printed once the program has ended:
# Wine's background processes inherit whatever the program was given, and
# holding CTest's pipe open they would keep the test from ever finishing.
set -u

if [[ -z "${WINEPREFIX:-}" ]]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the Windows tests with scripts/test-windows.sh" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# Tests running side by side share one HKEY_CURRENT_USER: each process gets a
# settings key of its own (read by the settings store's Windows implementation).
export TYX27_REGISTRY_KEY="${TYX27_REGISTRY_KEY:-SOFTWARE\\Vantrel\\Tyx27-test-$$-$RANDOM}"

out=$(mktemp "${TMPDIR:-/tmp}/tyx27-wine-out.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/tyx27-wine-err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT

# Debian's wine64 has no preloader, so nothing holds Wine's fixed addresses
# before the C library's heap is placed, anywhere in the gigabyte above the
# loader: about one start in five hundred it covers the shared user data at
# 0x7ffe0000 and Wine ends at once with status 1 ("failed to map the shared
# user data"). Without address randomisation the heap stays far below it.
setarch "$(uname -m)" --addr-no-randomize wine "$@" </dev/null >"$out" 2>"$err"
status=$?
# A program that never started says nothing of its own.
[[ $status -ne 0 ]] && echo "wine-run.sh: $1 exited with status $status" >>"$err"
cat "$out"
cat "$err" >&2
exit "$status"
