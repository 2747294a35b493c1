#!/usr/bin/env bash
# The arrow keys push the watched figure, by the size + and - set: the trace
# written for that play is gaitevolve eval's trace up to the first push, a
# comment line where each push took hold saying which way and how hard, and
# rows that all differ from eval's after the first; pushed, then r, the play
# that reaches the end is the scored episode again, byte for byte.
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
# Half the first size, each way in turn; + between the last two.
press minus Left Right Up plus Down
wait_for "the episode to end and the trace to appear" 60 test -s "$E2E_DIR/pushed.csv"
quit_with q

grep -n '^#' "$E2E_DIR/pushed.csv" >"$E2E_DIR/comments.txt" || true
sed -E 's/^[0-9]+:# perturbed: pushed at [0-9.e-]+ s, (.*); the rows below differ from the scored episode$/\1/' \
    "$E2E_DIR/comments.txt" >"$E2E_DIR/pushes.txt"
printf '%s\n' "sideways 0.5 and forward 0 units/s" "sideways -0.5 and forward 0 units/s" \
    "sideways 0 and forward 0.5 units/s" "sideways 0 and forward -1 units/s" >"$E2E_DIR/expected-pushes.txt"
cmp -s "$E2E_DIR/pushes.txt" "$E2E_DIR/expected-pushes.txt" ||
    fail "the pushes written are not left, right, forward and back, the last harder: $(cat "$E2E_DIR/comments.txt")"
at=$(head -n1 "$E2E_DIR/comments.txt" | cut -d: -f1)
[ "$at" -gt 2 ] || fail "the push came before the first step (line $at)"
# Up to the first push: the scored episode's rows; from it on, none of them.
grep -v '^#' "$E2E_DIR/pushed.csv" >"$E2E_DIR/pushed-rows.csv"
head -n $((at - 1)) "$E2E_DIR/eval.csv" | cmp -s - <(head -n $((at - 1)) "$E2E_DIR/pushed-rows.csv") ||
    fail "the trace differs from the scored episode before the push"
tail -n +"$at" "$E2E_DIR/pushed-rows.csv" >"$E2E_DIR/after.csv"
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
