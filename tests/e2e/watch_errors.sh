#!/usr/bin/env bash
# Bad gaitlab command lines and files end with one line on standard error
# and a non-zero status before any window opens; a network file of the
# wrong shape ends with the network reader's own message and status 1.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_errors
lab_net_file "$E2E_DIR/good.net" moving
bench_net_file "$E2E_DIR/bench.net"
# No X server: a program that tried to open its window would fail otherwise.
unset DISPLAY

# expect_refused STATUS ARGS...: one "gaitlab: " line on stderr, that status.
expect_refused() {
    local want=$1 status=0
    shift
    "$GAITLAB" "$@" >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt" || status=$?
    [ "$status" -eq "$want" ] || fail "gaitlab $* ended with $status, not $want: $(cat "$E2E_DIR/err.txt")"
    one_line "$E2E_DIR/err.txt" || fail "gaitlab $* wrote not one line: $(cat "$E2E_DIR/err.txt")"
    grep -q '^gaitlab: ' "$E2E_DIR/err.txt" || fail "gaitlab $* did not name itself"
}
GAITLAB=$1
expect_refused 2 --watch "$E2E_DIR/good.net" --body giant
expect_refused 2 --watch "$E2E_DIR/good.net" --start -1
expect_refused 2 --watch "$E2E_DIR/good.net" --net "$E2E_DIR/good.net"
expect_refused 2 --watch "$E2E_DIR/missing.net"
expect_refused 2 --net "$E2E_DIR/missing.net"
expect_refused 2 --start 3
expect_refused 2 --watch "$E2E_DIR/good.net" --body sound --trace "$E2E_DIR/missing/t.csv"
# With no body given a watched network is the walker's, which reads other senses.
expect_refused 2 --watch "$E2E_DIR/good.net"
grep -q "body 'walker' has 17 and 10" "$E2E_DIR/err.txt" ||
    fail "a sound body's network was not refused as the walker's: $(cat "$E2E_DIR/err.txt")"

reader='Error: Input neural net file has an unexpected number of neurons.  Quitting...'
for args in "--net $E2E_DIR/bench.net" "--watch $E2E_DIR/bench.net --body sound"; do
    status=0
    # shellcheck disable=SC2086
    "$GAITLAB" $args >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt" || status=$?
    [ "$status" -eq 1 ] || fail "gaitlab $args ended with $status, not 1"
    [ "$(cat "$E2E_DIR/out.txt")" = "$reader" ] || fail "gaitlab $args printed: $(cat "$E2E_DIR/out.txt")"
    [ "$(cat "$E2E_DIR/err.txt")" = "gaitlab: $E2E_DIR/bench.net:" ] ||
        fail "gaitlab $args did not name the file: $(cat "$E2E_DIR/err.txt")"
done
pass
