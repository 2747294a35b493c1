#!/usr/bin/env bash
# A gaitlab --watch run under AddressSanitizer (sanitizer build): play,
# pause, resume, restart and quit, and LeakSanitizer must find nothing of
# ours left.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_leak
lab_net_file "$E2E_DIR/moving.net" moving
x_start

sanitized_app_start "$1" --watch "$E2E_DIR/moving.net" --body sound --seconds 3 --trace "$E2E_DIR/t.csv"
find_window
overlay_drawn() {
    poll_shot overlay
    [ "$(region_stats "$LAST" 300x14+4+4 | cut -d' ' -f2)" -gt 0 ]
}
wait_for "the overlay" 60 overlay_drawn
press p
sleep 0.5
press p r
sleep 1
press q
app_wait_exit 60

grep -q 'LeakSanitizer' "$E2E_DIR/stderr.txt" &&
    fail "LeakSanitizer reported leaks: $(grep SUMMARY "$E2E_DIR/stderr.txt")"
grep -q 'runtime error' "$E2E_DIR/stderr.txt" && fail "UndefinedBehaviorSanitizer reported an error (see stderr.txt)"
[ "$APP_STATUS" -eq 0 ] || fail "q ended the program with status $APP_STATUS, not 0"
pass
