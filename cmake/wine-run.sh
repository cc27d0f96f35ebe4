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

wine "$@" </dev/null >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
exit "$status"
