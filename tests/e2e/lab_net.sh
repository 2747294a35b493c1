#!/usr/bin/env bash
# gaitlab --net FILE: every h drops a figure driven by a copy of the file's
# network, in the lab's world as ever; q quits with status 0.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin lab_net
lab_net_file "$E2E_DIR/good.net" moving
x_start
app_start "$1" --net "$E2E_DIR/good.net"
find_window
wait_drawn start 640x20+0+0 "204 0"
base=$FRAME
figures_visible() {
    poll_shot figures
    [ "$(profile "$LAST" rg rows | cut -d' ' -f1)" -gt 0 ]
}
press h h
wait_for "the figures to be drawn" 30 figures_visible
wait_changed "$LAST" moving 20
quit_with q
expect_stdout "$LAB_TIMER_LINE" "with --net"
pass
