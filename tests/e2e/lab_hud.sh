#!/usr/bin/env bash
# gaitlab --hud: the display line appears, p holds the scene still and lets
# it go on, n takes one step while held, c centres the newest figure and c
# again lets it go, s saves the window as the first free gaitlab-NNNN.png in
# the working directory and names it on stdout; at q the last reading and
# the frame count follow.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin lab_hud
x_start
cd "$E2E_DIR"
printf 'not a picture\n' >gaitlab-0001.png
app_start "$1" --hud
find_window
expect_window_geometry
wait_for "the display line" 30 line_drawn start

# Held before the first figure, which then hangs at its spawn spot (x = -9,
# z = -3 from the unseeded generator: left of the middle).
press p h
figure_drawn() {
    poll_shot "$1"
    [ "$(red_columns "$LAST" | cut -d' ' -f1)" -gt 500 ]
}
wait_for "the held figure" 30 figure_drawn held
held=$LAST
read -r count column <<<"$(red_columns "$held")"
[ "$column" -lt 250 ] || fail "the first figure is drawn at column $column, not left of the middle"
sleep 1
scene_matches "$held" still || fail "the held scene changed within a second"

# c: the newest figure moves to the middle column; c again: back.
press c
centred() {
    poll_shot "$1"
    local c
    c=$(red_columns "$LAST" | cut -d' ' -f2)
    [ "$c" -ge 300 ] && [ "$c" -le 340 ]
}
wait_for "the followed figure in the middle" 20 centred followed
press c
wait_for "the view to let the figure go" 20 scene_matches "$held" unfollowed

# n: one step, after which the scene is held again.
press n
wait_scene_changed "$held" stepped 20
stepped=$LAST
sleep 1
scene_matches "$stepped" stepped-still || fail "the scene went on moving after one step"

# s: the existing gaitlab-0001.png stays; the window goes to gaitlab-0002.png.
press s
wait_for "the screenshot's name on stdout" 20 stdout_has gaitlab-0002.png
[ "$(cat gaitlab-0001.png)" = "not a picture" ] || fail "gaitlab-0001.png was overwritten"
expect_png gaitlab-0002.png 640x480
[ "$(red_columns gaitlab-0002.png | cut -d' ' -f1)" -gt 500 ] || fail "the screenshot shows no figure"
[ "$(scene_diff "$stepped" gaitlab-0002.png)" -le 20 ] ||
    fail "the screenshot differs from the window in $(scene_diff "$stepped" gaitlab-0002.png) pixels"
[ "$(ink_pixels gaitlab-0002.png)" -gt 100 ] || fail "the screenshot lacks the display line"

# p again: the figure falls on.
press p
wait_scene_changed "$stepped" resumed 20
sleep 0.5
scene_differs "$LAST" resumed-moving || fail "the scene did not go on after the second p"

quit_with q
lines=$(wc -l <"$E2E_DIR/stdout.txt")
[ "$lines" -eq 5 ] || fail "stdout has $lines lines, not the timer's two, the name and two at quit"
sed -n 4p "$E2E_DIR/stdout.txt" | grep -qE '^figures 1  time [0-9]+\.[0-9] s  steps/s [0-9]+  fps [0-9]+\.[0-9]$' ||
    fail "the last reading is '$(sed -n 4p "$E2E_DIR/stdout.txt")'"
sed -n 5p "$E2E_DIR/stdout.txt" | grep -qE '^[0-9]+ frames in [0-9]+\.[0-9] s$' ||
    fail "the frame count at quit is '$(sed -n 5p "$E2E_DIR/stdout.txt")'"
pass
