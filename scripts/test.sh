#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests, the
# end-to-end tests of both programs in a real X server (Xvfb), then the unit
# tests and gaitlab's leak check again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh"

echo "== Build"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs"

echo "== Build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGAITLAB_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L "unit|leak"

echo "== Tests"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
