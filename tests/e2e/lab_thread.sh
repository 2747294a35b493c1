#!/usr/bin/env bash
# gaitlab --step fixed --hud steps the world on a thread of its own: figures
# dropped with h are drawn, p holds the scene still, n takes one step while
# held, p lets it go on, and at q the display's last reading and the frame
# count follow the timer's line.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin "$(e2e_name lab_thread "${@:2}")"
x_start
app_start "$@" --step fixed --hud
find_window
wait_for "the display line" 30 line_drawn start

press h h h p
figures_drawn() {
    poll_shot "$1"
    [ "$(red_columns "$LAST" | cut -d' ' -f1)" -gt 500 ]
}
wait_for "the held figures" 30 figures_drawn held
held=$LAST
sleep 1
scene_matches "$held" still || fail "the held scene changed within a second"
press n
wait_scene_changed "$held" stepped 20
stepped=$LAST
sleep 1
scene_matches "$stepped" stepped-still || fail "the scene went on moving after one step"
press p
wait_scene_changed "$stepped" running 20

quit_with q
report=$(tail -n +3 "$E2E_DIR/stdout.txt")
head -c 44 "$E2E_DIR/stdout.txt" | grep -q '^Initializing Timer - CLOCKS_PER_SEC = 1000' ||
    fail "the timer's line does not come first: $(head -n1 "$E2E_DIR/stdout.txt")"
grep -q '^figures 3  time [0-9.]* s  steps/s [0-9]*  fps [0-9.]*$' <<<"$report" ||
    fail "no last reading at q: $report"
grep -q '^[0-9]* frames in [0-9.]* s$' <<<"$report" || fail "no frame count at q: $report"
pass
