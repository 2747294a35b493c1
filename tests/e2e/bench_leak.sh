#!/usr/bin/env bash
# A full gaitbench run under AddressSanitizer (sanitizer build): figures,
# boxes, kicks and a storm of other keys, a left drag with the right button
# held, then q; LeakSanitizer must find nothing of ours left. Arguments after
# the program's path are passed to it.
. "$(dirname "$0")/lib.sh"
e2e_begin "$(e2e_name bench_leak "${@:2}")"
x_start
sanitized_app_start "$@"
find_window
wait_drawn start 640x20+0+0 "0 0"

objects_visible() {
    poll_shot objects
    [ "$(count_pixels "$LAST" 'r > 40 || g > 40 || b > 40')" -gt 0 ]
}
press space b f space b b f space f
wait_for "the figures and boxes to be drawn" 30 objects_visible
press a B F Q x H h 1 2 Return Escape space b f
drag 300 200 40 0 3
press space f
quit_with q
expect_clean_exit
pass
