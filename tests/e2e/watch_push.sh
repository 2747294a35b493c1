#!/usr/bin/env bash
# An arrow key pushes the watched figure: the trace written for that play is
# gaitevolve eval's trace up to the push, then a comment saying where the
# push took hold, then rows that all differ from eval's; pushed, then r, the
# play that reaches the end is the scored episode again, byte for byte.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
. "$(dirname "$0")/instrument_lib.sh"
e2e_begin watch_push
evolve=$2
walker_net_file "$E2E_DIR/standing.net"
"$evolve" eval "$E2E_DIR/standing.net" --start 0 --seconds 3 --trace "$E2E_DIR/eval.csv" \
    >"$E2E_DIR/eval.txt" || fail "gaitevolve eval failed"
x_start

app_start "$1" --watch "$E2E_DIR/standing.net" --seconds 3 --trace "$E2E_DIR/pushed.csv"
find_window
wait_for "the overlay" 30 overlay_drawn
sleep 1
press Left
wait_for "the episode to end and the trace to appear" 60 test -s "$E2E_DIR/pushed.csv"
quit_with q

comments=$(grep -n '^#' "$E2E_DIR/pushed.csv" || true)
[ "$(grep -c . <<<"$comments")" -eq 1 ] || fail "not one comment line in the pushed trace: $comments"
at=${comments%%:*}
grep -q '^[0-9]*:# perturbed: pushed at .* sideways 1 and forward 0 units/s' <<<"$comments" ||
    fail "the comment does not say what the push was: $comments"
[ "$at" -gt 2 ] || fail "the push came before the first step (line $at)"
head -n $((at - 1)) "$E2E_DIR/pushed.csv" >"$E2E_DIR/before.csv"
head -n $((at - 1)) "$E2E_DIR/eval.csv" | cmp -s - "$E2E_DIR/before.csv" ||
    fail "the trace differs from the scored episode before the push"
tail -n +$((at + 1)) "$E2E_DIR/pushed.csv" >"$E2E_DIR/after.csv"
tail -n +"$at" "$E2E_DIR/eval.csv" >"$E2E_DIR/eval-after.csv"
[ -s "$E2E_DIR/after.csv" ] || fail "no rows after the push"
same=$(paste -d'\n' "$E2E_DIR/after.csv" "$E2E_DIR/eval-after.csv" | awk 'NR % 2 { a = $0; next } a == $0 { n++ } END { print n + 0 }')
[ "$same" -eq 0 ] || fail "$same rows after the push are the scored episode's"

# Pushed, then r before the end: the trace is the scored episode's.
app_start "$1" --watch "$E2E_DIR/standing.net" --seconds 3 --trace "$E2E_DIR/replayed.csv"
find_window
wait_for "the overlay" 30 overlay_drawn
press Up Up
sleep 0.3
press r
wait_for "the replayed episode's trace" 60 test -s "$E2E_DIR/replayed.csv"
quit_with q
cmp "$E2E_DIR/eval.csv" "$E2E_DIR/replayed.csv" || fail "r did not replay the scored episode"
pass
