#!/usr/bin/env bash
# gaitlab --watch looks from the side by default, at an endless ground with a
# line every unit that stays on the ground: pushed hard forward, the walker
# topples along the walk, the camera keeps its torso in the middle column,
# and the lines nearest the camera have moved between the frame before the
# push and the last frame.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
. "$(dirname "$0")/instrument_lib.sh"
e2e_begin watch_ground
x_start
walker_net_file "$E2E_DIR/standing.net"
app_start "$1" --watch "$E2E_DIR/standing.net" --seconds 6
find_window
expect_window_geometry
wait_for "the overlay" 30 overlay_drawn

# Held at a fresh start, the push made as hard as it goes (10 units a
# second); it takes hold once p lets the episode go on.
press r p
wait_still held 20
held=$LAST
read -r count column <<<"$(colour_columns "$held" rg)"
[ "$count" -gt 500 ] || fail "no figure drawn at the start ($count red pixels)"
[ "$column" -ge 305 ] && [ "$column" -le 335 ] || fail "the figure stands at column $column, not in the middle"
# The ground fills the lower half, darker than the background, its lines
# darker still.
read -r mean sd <<<"$(region_stats "$held" 640x80+0+400)"
[ "$mean" -le 150 ] && [ "$sd" -ge 10 ] || fail "no lined ground under the figure (grey $mean, spread $sd)"

press plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus Up p
wait_still ended 60
ended=$LAST
read -r count column <<<"$(colour_columns "$ended" rg)"
[ "$count" -gt 300 ] || fail "no figure drawn at the end"
[ "$column" -ge 290 ] && [ "$column" -le 350 ] ||
    fail "the followed torso left the middle: the figure is at column $column"
moved=$(ground_diff "$held" "$ended")
[ "$moved" -gt 2000 ] || fail "the ground's lines did not move under the pushed figure ($moved pixels differ)"

quit_with q
[ ! -s "$E2E_DIR/stderr.txt" ] || fail "unexpected stderr: $(head -c 300 "$E2E_DIR/stderr.txt")"
pass
