#!/usr/bin/env bash
# A trace that cannot be written once the episode ends (the file system
# refuses its bytes) is one line on standard error while the window stays,
# and the quit that follows ends the program with status 2, not 0: a script
# that traced a run learns that it has no trace. The file size limit stands
# in for a full disk, for gaitlab alone.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_trace_failed
evolve=$2
run=$E2E_DIR/run
nice "$evolve" run --out "$run" --generations 1 --workers 0 --starts 1 --popsize 4 \
    --body lab --control torque --seconds 2 >"$E2E_DIR/run.txt" 2>&1 ||
    fail "gaitevolve run failed: $(tail -n3 "$E2E_DIR/run.txt")"

x_start
# 16 KiB: the header fits, the episode's rows do not.
app_start "$(command -v bash)" -c 'ulimit -f 16; trap "" XFSZ; exec "$@"' limited "$1" \
    --watch "$run/champion.net" --trace "$E2E_DIR/t.csv"
find_window
wait_for "the failed write to be reported" 60 grep -q "cannot write" "$E2E_DIR/stderr.txt"
one_line "$E2E_DIR/stderr.txt" || fail "not one line: $(cat "$E2E_DIR/stderr.txt")"
grep -q "^gaitlab: cannot write $E2E_DIR/t.csv" "$E2E_DIR/stderr.txt" ||
    fail "the line does not name the trace: $(cat "$E2E_DIR/stderr.txt")"
require_alive "after the failed write"
press q
app_wait_exit 20
[ "$APP_STATUS" -eq 2 ] || fail "q after a failed trace ended with $APP_STATUS, not 2"
[ ! -e "$E2E_DIR/t.csv" ] || fail "a partial trace was left at the target"
ls "$E2E_DIR" | grep -q '\.tmp\.' && fail "a temporary was left behind: $(ls "$E2E_DIR")"
pass
