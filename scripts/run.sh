#!/usr/bin/env bash
# Installs what is missing, builds, and starts a program: gaitlab (default) or gaitbench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-gaitlab}
case "$program" in
  gaitlab|gaitbench) ;;
  *) echo "usage: scripts/run.sh [gaitlab|gaitbench]" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ]; then
  echo "No display to open a window on: run it under Xvfb, e.g. xvfb-run -a -s \"-screen 0 1024x768x24\" scripts/run.sh $program" >&2
  exit 1
fi

"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target "$program"

exec "$root/build/app/$program"
