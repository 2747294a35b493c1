#!/usr/bin/env bash
# Two networks compared under AddressSanitizer (sanitizer build), with every
# key of the watch window pressed: views, pushes each way, the push size both
# ways, pause, restart; at q LeakSanitizer must find nothing of ours left.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
. "$(dirname "$0")/instrument_lib.sh"
e2e_begin watch_instrument_leak
lab_net_file "$E2E_DIR/moving.net" moving
lab_net_file "$E2E_DIR/silent.net" silent
x_start

sanitized_app_start "$1" --watch "$E2E_DIR/moving.net" --watch "$E2E_DIR/silent.net" --body sound \
    --seconds 3 --view behind
find_window
wait_for "the overlay" 60 overlay_drawn
press v v Left Right plus plus Up minus Down
sleep 0.5
press p v p r v
sleep 1
press q
app_wait_exit 60
expect_clean_exit
pass
