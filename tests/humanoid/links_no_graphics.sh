#!/usr/bin/env bash
# Fails when the given executable needs a GL, GLU, GLUT or X library.
set -euo pipefail
needed=$(readelf -d "$1" | awk '/NEEDED/ { print $NF }')
graphics=$(grep -E 'lib(GL|GLU|GLX|OpenGL|glut|X11|Xi)[.-]' <<<"$needed" || true)
if [ -n "$graphics" ]; then
    echo "FAIL: $(basename "$1") needs graphics libraries: $graphics"
    exit 1
fi
echo "$(basename "$1") needs no graphics library: $(tr '\n' ' ' <<<"$needed")"
