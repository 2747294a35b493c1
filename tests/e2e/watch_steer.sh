#!/usr/bin/env bash
# A walker that senses commands, steered in gaitlab --watch by real key
# presses: it walks its start's drawn commands, as gaitevolve eval scores
# it, until space, i, k, j and l ask it otherwise; the display line shows
# what it is asked at once, even paused; the heading asked for shows on the
# ground; the trace says each command where it took hold, and
# gaitevolve eval --commands of that trace writes it again byte for byte;
# and r plays the commands walked under again, the keys' too.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
. "$(dirname "$0")/instrument_lib.sh"
e2e_begin watch_steer
evolve=$2
run=$E2E_DIR/run
nice "$evolve" run --out "$run" --body walker-steer --generations 1 --workers 0 --starts 1 \
    --popsize 4 --seconds 4 --validate 0 >"$E2E_DIR/run.txt" 2>&1 ||
    fail "gaitevolve run failed: $(tail -n3 "$E2E_DIR/run.txt")"
# The run's settings with a silent network, which stands through its
# episode whatever it is asked, so that the keys meet it standing.
net=$run/champion.net
awk 'BEGIN { printf "0.000000\n19\n1 5 \n10\n"; for (i = 0; i < 145; i++) printf "%f\n", 0 }' >"$net"
"$evolve" eval "$net" --start 0 --trace "$E2E_DIR/drawn.csv" >/dev/null || fail "gaitevolve eval failed"
commands() { grep '^# command' "$1" | sed -E 's/^# command from step [0-9]+ \([0-9.]+ s\): //'; }
[ "$(commands "$E2E_DIR/drawn.csv" | wc -l)" -ge 1 ] || fail "eval's trace holds no commands"

x_start
# The display line's second row says what the figure is asked.
asked_row() { convert "$1" -crop 400x12+4+24 +repage "$2"; }
asked_changed() {
    poll_shot asked
    asked_row "$LAST" "$E2E_DIR/asked-now.png"
    [ "$(diff_pixels "$E2E_DIR/asked-before.png" "$E2E_DIR/asked-now.png")" -gt 0 ]
}
app_start "$1" --watch "$net" --trace "$E2E_DIR/keys.csv"
find_window
wait_for "the overlay" 30 overlay_drawn
for key in space i i j; do
    press "$key"
    sleep 0.25
done
wait_for "the episode to end and its trace to appear" 60 test -s "$E2E_DIR/keys.csv"
ended=$(shot ended)
# The heading asked for, green dots on the grey ground ahead of the figure.
green=$(count_pixels "$ended" 'g > r + 50 && g > b + 40')
[ "$green" -gt 20 ] || fail "no heading asked for on the ground ($green green pixels)"
# Paused, a key changes the line at once.
press r p
wait_still paused 20
asked_row "$LAST" "$E2E_DIR/asked-before.png"
press i
wait_for "the display line to say the new command" 20 asked_changed
quit_with q

commands "$E2E_DIR/keys.csv" | tail -n 4 >"$E2E_DIR/keys.txt"
printf '%s\n' "speed 0, turn 0" "speed 0.5, turn 0" "speed 1, turn 0" "speed 1, turn 0.1" \
    >"$E2E_DIR/expected-keys.txt"
cmp -s "$E2E_DIR/keys.txt" "$E2E_DIR/expected-keys.txt" ||
    fail "the keys asked for other commands: $(tr '\n' ';' <"$E2E_DIR/keys.txt")"
"$evolve" eval "$net" --start 0 --commands "$E2E_DIR/keys.csv" --trace "$E2E_DIR/eval-keys.csv" \
    >/dev/null || fail "gaitevolve eval --commands failed"
cmp "$E2E_DIR/keys.csv" "$E2E_DIR/eval-keys.csv" ||
    fail "gaitevolve eval of the window's commands traced another episode"
cmp -s "$E2E_DIR/keys.csv" "$E2E_DIR/drawn.csv" && fail "the keys changed nothing"

# Steered, then r before the end: the play that reaches it walks the
# steered commands again, from the start.
app_start "$1" --watch "$net" --trace "$E2E_DIR/replayed.csv"
find_window
wait_for "the overlay" 30 overlay_drawn
press space
sleep 0.5
press r
wait_for "the replayed episode's trace" 60 test -s "$E2E_DIR/replayed.csv"
quit_with q
commands "$E2E_DIR/replayed.csv" | grep -qx "speed 0, turn 0" ||
    fail "the replay walked without the key's command: $(commands "$E2E_DIR/replayed.csv" | tr '\n' ';')"
"$evolve" eval "$net" --start 0 --commands "$E2E_DIR/replayed.csv" \
    --trace "$E2E_DIR/eval-replayed.csv" >/dev/null || fail "gaitevolve eval --commands failed"
cmp "$E2E_DIR/replayed.csv" "$E2E_DIR/eval-replayed.csv" ||
    fail "the replay is not the episode of the commands it traced"
pass
