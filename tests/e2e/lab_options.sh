#!/usr/bin/env bash
# gaitlab with crowd options (the arguments after its path): the window
# opens as always, h drops figures that are drawn, the program writes only
# its timer line, and q ends it with status 0.
. "$(dirname "$0")/lib.sh"
e2e_begin "$(e2e_name lab_options "${@:2}")"
x_start
app_start "$@"
find_window
wait_drawn start 640x20+0+0 "204 0"

# Figures flail out of view within about a second: judge a burst.
burst drop 2 key --delay 100 h h h h h
seen=0
for shot_file in "$E2E_DIR"/drop-*.png; do
    if [ "$(profile "$shot_file" rg rows | cut -d' ' -f1)" -ge 300 ]; then seen=1; break; fi
done
[ "$seen" -eq 1 ] || fail "no red figure in any screenshot after five presses of h"

# The figures go on flailing (or lie still) for a few seconds more without
# bringing the program down.
sleep 4
require_alive "four seconds after the drops"

expect_stdout "$LAB_TIMER_LINE" "with ${*:2}"
quit_with q
pass
