#!/usr/bin/env bash
# A gaitlab run with every window option on under AddressSanitizer
# (sanitizer build): figures, pause, a step, a screenshot, following, and at
# q LeakSanitizer must find nothing of ours left (buffers, shader, PNG writer).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin lab_hud_leak
x_start
cd "$E2E_DIR"

sanitized_app_start "$1" --hud --draw instanced --fps 60
find_window
wait_for "the display line" 60 line_drawn start
figures_visible() {
    poll_shot figures
    [ "$(red_columns "$LAST" | cut -d' ' -f1)" -gt 0 ]
}
press h h h h
wait_for "the figures to be drawn" 60 figures_visible
press p n n s c
wait_for "the screenshot" 60 stdout_has gaitlab-0001.png
press p c x
press q
app_wait_exit 60
expect_clean_exit
expect_png gaitlab-0001.png 640x480
pass
