#!/usr/bin/env bash
# The trajectory gaitlab --watch plays is the one gaitevolve eval scores, bit
# for bit: for the champion of a tiny real run (lab body, torque control,
# 3-second episodes), watching it with no options writes the very trace that
# eval writes when given the run's settings, and not the one eval writes with
# its defaults. The run's run.json supplies them; options given win.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_trace
evolve=$2
run=$E2E_DIR/run
nice "$evolve" run --out "$run" --generations 2 --workers 0 --starts 1 --popsize 4 \
    --body lab --control torque --seconds 3 >"$E2E_DIR/run.txt" 2>&1 ||
    fail "gaitevolve run failed: $(tail -n3 "$E2E_DIR/run.txt")"
[ -s "$run/champion.net" ] || fail "the run left no champion.net"

# eval on a copy outside the run, so that only the options say how to score it.
cp "$run/champion.net" "$E2E_DIR/alone.net"
"$evolve" eval "$E2E_DIR/alone.net" --start 1 --body lab --control torque --seconds 3 \
    --trace "$E2E_DIR/eval.csv" >"$E2E_DIR/eval.txt" || fail "gaitevolve eval failed"
"$evolve" eval "$E2E_DIR/alone.net" --start 1 --body sound --seconds 3 \
    --trace "$E2E_DIR/eval-defaults.csv" >/dev/null || fail "gaitevolve eval failed"
cmp -s "$E2E_DIR/eval.csv" "$E2E_DIR/eval-defaults.csv" &&
    fail "the run's settings make no difference to the trace; the check below could not fail"

x_start
watch_and_trace() {
    local out=$1
    shift
    app_start "$@" --trace "$out"
    find_window
    wait_for "the episode to end and $(basename "$out") to appear" 120 test -s "$out"
    quit_with q
}
watch_and_trace "$E2E_DIR/watch.csv" "$1" --watch "$run/champion.net" --start 1
cmp "$E2E_DIR/eval.csv" "$E2E_DIR/watch.csv" ||
    fail "gaitlab --watch traced another trajectory than gaitevolve eval"

# Options given win over run.json.
watch_and_trace "$E2E_DIR/watch-target.csv" "$1" --watch "$run/champion.net" --start 1 \
    --control target
"$evolve" eval "$run/champion.net" --start 1 --control target \
    --trace "$E2E_DIR/eval-target.csv" >/dev/null || fail "gaitevolve eval failed"
cmp "$E2E_DIR/eval-target.csv" "$E2E_DIR/watch-target.csv" ||
    fail "with --control target gaitlab traced another trajectory than gaitevolve eval"
pass
