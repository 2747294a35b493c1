#!/usr/bin/env bash
# gaitbench --step fixed steps its world on a thread of its own: space puts
# the driven figure on its spot, b drops a box on it, f kicks it up, each
# seen in the window, and q ends the program with status 0 having written
# nothing.
. "$(dirname "$0")/lib.sh"
e2e_begin bench_thread
x_start
app_start "$1" --step fixed
find_window
wait_drawn slab 400x100+120+370 "100 0"
base=$FRAME

figure_drawn() {
    poll_shot "$1"
    [ "$(profile "$LAST" rg rows | cut -d' ' -f1)" -ge 300 ]
}
press space
wait_for "the figure" 20 figure_drawn figure
press b
wait_changed "$LAST" box 20
press f
wait_changed "$LAST" kicked 20

expect_stdout "" "with --step fixed"
quit_with q
pass
