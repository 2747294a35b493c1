#!/usr/bin/env bash
# Three presses of 'h' put three figures into the world, each at the spot
# the unseeded generator gives it; 'H' between them adds none.
. "$(dirname "$0")/lib.sh"
e2e_begin lab_crowd
x_start
app_start "$1"
find_window
wait_drawn start 640x20+0+0 "204 0"
base=$FRAME

# Seen from straight ahead the first and third spawn spots overlap; turned
# by -60 degrees all three stand apart.
drag 500 200 -300 0
wait_changed "$base" turned 20
wait_for "the turned view to settle" 20 shot_matches "$LAST" turned

# Spawn columns, from the generator of the Overview and the draw order of a
# lab spawn: spot x, spot z, two push draws, then the network's 170 weight
# draws and its offspring's two per weight, two more when a - b <= -16384.
# Projected for yaw -60 at spawn height: 40-degree view, 4:3, 30 away.
expected=$(awk 'function rnd() { s = (s * 214013 + 2531011) % 4294967296; return int(s / 65536) % 32768 }
    BEGIN { s = 1; c = cos(-60 * 3.14159265 / 180); sn = sin(-60 * 3.14159265 / 180)
            t = sin(20 * 3.14159265 / 180) / cos(20 * 3.14159265 / 180)
            for (f = 1; f <= 3; f++) {
                x = rnd() % 20 - 10; z = rnd() % 20 - 10; rnd(); rnd()
                for (i = 0; i < 170; i++) rnd()
                for (i = 0; i < 85; i++) { a = rnd(); b = rnd(); if (a - b <= -16384) { rnd(); rnd() } }
                xe = x * c + z * sn; ze = -x * sn + z * c
                printf "%d ", 320 + 320 * xe / ((30 - ze) * t * 4 / 3)
            } }')

# Within about a second the figures flail out of view: take a burst, then
# look for a frame with the three figures apart, one at each spawn column
# (20 pixels of slack for how far they have moved since).
burst crowd 2 key --delay 20 h H h H h
found="" seen=""
for shot_file in "$E2E_DIR"/crowd-*.png; do
    blobs=$(blobs "$shot_file" rg)
    [ "$(grep -c . <<<"$blobs")" -eq 3 ] || continue
    seen="$seen $(basename "$shot_file"): $(cut -d' ' -f1 <<<"$blobs" | tr '\n' ' ')"
    if awk -v cols="$expected" '{ split($1, g, /[x+]/); n = 0
            for (i = 1; i <= split(cols, c, " "); i++) if (c[i] >= g[3] - 20 && c[i] <= g[3] + g[1] + 20) n++
            if (n != 1) bad = 1 }
        END { exit bad }' <<<"$blobs"; then
        found=$shot_file
        break
    fi
done
[ -n "$seen" ] || fail "no screenshot shows three separate red figures after h H h H h"
[ -n "$found" ] || fail "three figures seen, but never one at each spawn column $expected:$seen"

quit_with q
pass
