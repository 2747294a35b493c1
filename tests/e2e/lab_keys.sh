#!/usr/bin/env bash
# gaitlab's keys are case-sensitive and only 'h' and 'q' do something:
# other keys leave the program running and the scene unchanged, and 'q'
# ends it with status 0 without writing anything more.
. "$(dirname "$0")/lib.sh"
e2e_begin lab_keys
x_start
app_start "$1"
find_window

wait_drawn start 640x20+0+0 "204 0"
base=$FRAME

press H Q x space 1 b f Escape
expect_still "$base" "the scene to be unchanged after H Q x space 1 b f Escape"

quit_with q
expect_stdout "$LAB_TIMER_LINE" "after other keys and q"
pass
