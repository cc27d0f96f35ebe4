#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (unit, tool and host
# tests), then the suites again under AddressSanitizer and UndefinedBehaviorSanitizer
# (with the fuzz targets for a bounded time), the effect's and the editor's
# suites under ThreadSanitizer, then the Windows build under Wine.
#   scripts/test.sh --quick   the normal build and its unit tests only, for the inner loop
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
quick=false
[[ "${1:-}" == "--quick" ]] && quick=true

if $quick; then
  scripts/install-deps.sh
else
  scripts/install-deps.sh --test
fi

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
if $quick; then
  (cd build && ctest --output-on-failure -j "$jobs" -L unit)
  exit 0
fi
(cd build && ctest --output-on-failure -j "$jobs" -LE windows)

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTYX_SANITIZE=ON \
  -DTYX_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L 'unit|fuzz')

echo "== thread sanitizer build (TSan): the effect with its preset store and editor"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTYX_SANITIZE_THREAD=ON \
  -DTYX_BUILD_BENCH=OFF -DTYX_BUILD_TOOLS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-tsan -j "$jobs" --target tyx_tests tyx_editor_tests
for suite in tyx_tests tyx_editor_tests; do
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "build-tsan/tests/$suite" --gtest_brief=1
done

if [[ -x scripts/test-windows.sh ]]; then
  echo "== Windows build under Wine"
  scripts/test-windows.sh
fi
