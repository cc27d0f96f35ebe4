#!/usr/bin/env bash
# Installs the built plug-ins for the user who runs it:
#   scripts/install.sh --user   Tyx27.so into ~/.vst, Tyx27.lv2 into ~/.lv2
# For a system install (lib/vst and lib/lv2 under a prefix) use
#   cmake --install build --prefix /usr/local
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" != "--user" ]]; then
  echo "usage: scripts/install.sh --user   (after building into build/)" >&2
  exit 2
fi
build=build
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  echo "no build in $build/: run scripts/demo.sh (or cmake -S . -B build) first" >&2
  exit 1
fi
# Both formats, whichever a build so far has made (scripts/demo.sh makes the VST only).
cmake --build "$build" --target Tyx27 Tyx27_lv2

mkdir -p "$HOME/.vst" "$HOME/.lv2"
install -m 0755 "$build/Tyx27.so" "$HOME/.vst/Tyx27.so"
# The bundle is replaced whole, so no file of an older one stays behind.
rm -rf "$HOME/.lv2/Tyx27.lv2.new"
cp -R "$build/Tyx27.lv2" "$HOME/.lv2/Tyx27.lv2.new"
rm -rf "$HOME/.lv2/Tyx27.lv2"
mv "$HOME/.lv2/Tyx27.lv2.new" "$HOME/.lv2/Tyx27.lv2"
echo "Installed $HOME/.vst/Tyx27.so and $HOME/.lv2/Tyx27.lv2; rescan plug-ins in your host."
