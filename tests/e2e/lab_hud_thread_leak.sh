#!/usr/bin/env bash
# gaitlab --step fixed with the display line under AddressSanitizer
# (sanitizer build): the world thread, its frames and its commands (figures,
# pause, single steps, a screenshot, following) must all be freed at q.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin lab_hud_thread_leak
x_start
cd "$E2E_DIR"

sanitized_app_start "$1" --step fixed --hud --space sap --draw instanced
find_window
wait_for "the display line" 60 line_drawn start
press h h h h
sleep 1
press p n n s c
wait_for "the screenshot" 60 stdout_has gaitlab-0001.png
press p c x
sleep 0.5
press q
app_wait_exit 60
expect_clean_exit
pass
