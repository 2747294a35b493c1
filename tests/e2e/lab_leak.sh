#!/usr/bin/env bash
# A full gaitlab run under AddressSanitizer (sanitizer build): spawn several
# figures, quit, and LeakSanitizer must find nothing of ours left. Arguments
# after the program's path are passed to it.
. "$(dirname "$0")/lib.sh"
e2e_begin "$(e2e_name lab_leak "${@:2}")"
x_start

sanitized_app_start "$@"
find_window
wait_drawn start 640x20+0+0 "204 0"

# Four figures, driven and drawn for a while, then other keys and quit.
figures_visible() {
    poll_shot figures
    [ "$(profile "$LAST" rg rows | cut -d' ' -f1)" -gt 0 ]
}
press h h h h
wait_for "the figures to be drawn" 30 figures_visible
press x H
press q
app_wait_exit 60

grep -q 'LeakSanitizer' "$E2E_DIR/stderr.txt" &&
    fail "LeakSanitizer reported leaks: $(grep SUMMARY "$E2E_DIR/stderr.txt")"
grep -q 'runtime error' "$E2E_DIR/stderr.txt" && fail "UndefinedBehaviorSanitizer reported an error (see stderr.txt)"
[ "$APP_STATUS" -eq 0 ] || fail "q ended the program with status $APP_STATUS, not 0"
pass
