#!/usr/bin/env bash
# gaitlab --watch opens the usual window and plays the episode with its
# overlay: frames change while it plays and hold while paused (p), the last
# frame stays at the end, r plays the same episode again to the very same
# last frame, and q ends the program with status 0.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_keys
x_start
lab_net_file "$E2E_DIR/moving.net" moving
app_start "$1" --watch "$E2E_DIR/moving.net" --body sound --seconds 6
find_window
expect_window_geometry

# The overlay: text over the lab's plain background strip at the top.
overlay_drawn() {
    poll_shot overlay
    [ "$(region_stats "$LAST" 300x14+4+4 | cut -d' ' -f2)" -gt 0 ]
}
wait_for "the overlay" 30 overlay_drawn

# r then p at once: paused just after a fresh start, however slowly the
# machine got here.
press r p
wait_still paused 20
paused=$LAST
sleep 1.5
poll_shot paused-later
same_frame "$paused" "$LAST" || fail "the frame changed while paused"
press p
wait_changed "$paused" playing 20

wait_still ended 60
ended=$LAST
sleep 1
poll_shot ended-later
same_frame "$ended" "$LAST" || fail "the last frame did not stay"

press r
wait_changed "$ended" restarted 20
wait_still ended-again 60
same_frame "$ended" "$LAST" ||
    fail "the replayed episode ended on another frame ($(basename "$LAST") vs $(basename "$ended"))"

quit_with q
[ ! -s "$E2E_DIR/stderr.txt" ] || fail "unexpected stderr: $(head -c 300 "$E2E_DIR/stderr.txt")"
pass
