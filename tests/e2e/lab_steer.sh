#!/usr/bin/env bash
# gaitlab --net FILE of a steering walker's run, steered by real key
# presses: every figure starts asked for the middle of the run's speeds
# (2 units/s of 0 to 4) straight ahead; space, i, k, j and l change the one
# command all of them walk under, and the display line's second row says
# it at once, even paused, and at q. A walker that senses no commands
# keeps the lab's keys: the same presses show nothing and change nothing.
# Takes the paths of gaitlab and gaitevolve.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin lab_steer
GAITLAB=$1
GAITEVOLVE=$2
steer=$E2E_DIR/steer
walk=$E2E_DIR/walk
tiny_run "$steer" --body walker-steer
tiny_run "$walk"

# The display line at q: its reading, then the frames drawn.
quit_report() { sed -n '3,$p' "$E2E_DIR/stdout.txt" | grep -v ' frames in '; }
# The second row of the display line.
asked_row() { convert "$1" -crop 400x12+4+24 +repage "$2"; }
asked_changed() {
    poll_shot asked
    asked_row "$LAST" "$E2E_DIR/asked-now.png"
    [ "$(diff_pixels "$E2E_DIR/asked-before.png" "$E2E_DIR/asked-now.png")" -gt 0 ]
}

x_start
# Untouched, every figure is asked the starting command.
app_start "$GAITLAB" --net "$steer/champion.net" --hud
find_window
wait_for "the display line" 30 line_drawn start
press h h
quit_with q
[ "$(quit_report | sed -n 2p)" = "asked speed 2.0 turn +0.0" ] ||
    fail "untouched, the display line read '$(quit_report | tr '\n' ';')'"

app_start "$GAITLAB" --net "$steer/champion.net" --hud
find_window
wait_for "the display line" 30 line_drawn steered
press h h space i i j
# Paused, a key changes the second row at once.
press p
wait_still paused 20
asked_row "$LAST" "$E2E_DIR/asked-before.png"
press l l
wait_for "the display line to say the new command" 20 asked_changed
# Far past the fastest any run may ask: held at 10 units/s.
for _ in $(seq 4); do press i i i i i i; done
quit_with q
reading=$(quit_report)
grep -qE '^figures 2  time [0-9.]+ s  steps/s [0-9]+  fps [0-9.]+  paused$' <<<"$(sed -n 1p <<<"$reading")" ||
    fail "at quit the display line read '$(sed -n 1p <<<"$reading")'"
[ "$(sed -n 2p <<<"$reading")" = "asked speed 10.0 turn -0.1" ] ||
    fail "the keys asked for '$(sed -n 2p <<<"$reading")', not 10 units/s turning 0.1 rad/s right"
[ ! -s "$E2E_DIR/stderr.txt" ] || fail "gaitlab wrote: $(head -c 300 "$E2E_DIR/stderr.txt")"

# A walker that senses no commands: the steering keys are no keys.
app_start "$GAITLAB" --net "$walk/champion.net" --hud
find_window
wait_for "the display line" 30 line_drawn plain
press h space i j l k
quit_with q
reading=$(quit_report)
[ "$(wc -l <<<"$reading")" -eq 1 ] && grep -q '^figures 1  ' <<<"$reading" ||
    fail "without a command sense the display line read '$(tr '\n' ';' <<<"$reading")'"
pass
