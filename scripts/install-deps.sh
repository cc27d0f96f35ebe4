#!/usr/bin/env bash
# Installs the Debian 12 packages that building (and, with --test, testing)
# needs and that this machine lacks. As root it runs apt-get; otherwise it
# prints the apt-get line and stops.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libsndfile1-dev libpng-dev libx11-dev libgtest-dev
  libbenchmark-dev lv2-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(clang libclang-rt-14-dev clang-format)
  # Third-party hosts and plug-ins the host tests and benchmarks run against.
  packages+=(ardour lsp-plugins-vst dragonfly-reverb-vst)
  # The editor window's tests under a real X server, driven with XTest.
  packages+=(xvfb libxtst-dev)
  # The LV2 plug-in in LV2 hosts and tools: lilv (and its tools), the schemas'
  # validator, jalv (its console and its GTK host, which embeds X11 UIs) on
  # JACK's dummy driver.
  packages+=(liblilv-dev lilv-utils sordi jalv jackd2)
  # The Windows build (zlib linked in statically) and its tests under Wine.
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
