#!/usr/bin/env bash
# Fails when the given executable is linked with ODE or with one of the
# libraries built on it (physics, scene, humanoid, episode), which building
# it would then build too, or when it needs ODE to run. Takes ninja, the
# build directory and the executable.
set -euo pipefail
ninja=$1
build=$2
executable=$3
# The link step's inputs as the build graph has them, paths from the build
# directory; what the linker drops unused never shows in the executable.
libraries=$("$ninja" -C "$build" -t query "${executable#"$build"/}" |
    sed -n '/^  input:/,/^  outputs:/p' | { grep -oE '[^ |]+[.](a|so)' || true; } | sort -u)
needed=$(readelf -d "$executable" | awk '/NEEDED/ { print $NF }')
physics=$(grep -E 'lib(ode|physics|scene|humanoid|episode)[.]' <<<"$libraries"$'\n'"$needed" || true)
if [ -n "$physics" ]; then
    echo "FAIL: $(basename "$executable") is linked with physics: $(tr '\n' ' ' <<<"$physics")"
    exit 1
fi
echo "$(basename "$executable") links no physics: $(tr '\n' ' ' <<<"$libraries")"
