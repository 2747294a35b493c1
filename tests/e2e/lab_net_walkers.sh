#!/usr/bin/env bash
# gaitlab --net FILE of a walker's run: every h stands one more walker in
# the world the run evolved it in, clear of the others, and they stay on
# their feet for seconds, none taken out of the world and the engine never
# giving up; q quits with status 0. Bad inputs end with one line naming the
# file and a non-zero status, before any window opens. Takes the paths of
# gaitlab and gaitevolve.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin lab_net_walkers
GAITLAB=$1
GAITEVOLVE=$2
run=$E2E_DIR/run
tiny_run "$run"

# What the lab refuses, each before the window: no display to open.
lab_net_file "$E2E_DIR/lab.net" moving
lab_net_file "$run/lab.net" moving  # the lab figure's shape, in a walker's run
mkdir -p "$E2E_DIR/damaged"
cp "$run/champion.net" "$E2E_DIR/damaged/"
printf '{"settings": ' >"$E2E_DIR/damaged/run.json"
# status | the line's start | arguments
cases=(
    "2|gaitlab: --step: $run/champion.net |--net $run/champion.net --step fixed"
    "2|gaitlab: --slab: $run/champion.net |--net $run/champion.net --slab deep"
    "2|gaitlab: $E2E_DIR/damaged/run.json: |--net $E2E_DIR/damaged/champion.net"
    "2|gaitlab: $run/lab.net: the network reads 9 inputs and drives 8 outputs; body 'walker' has 17 and 10|--net $run/lab.net"
    "2|gaitlab: cannot open $E2E_DIR/giant.json|--net $E2E_DIR/lab.net --body $E2E_DIR/giant.json"
    "2|gaitlab: --view: $E2E_DIR/lab.net |--net $E2E_DIR/lab.net --view side"
    "1|gaitlab: $run/champion.net:|--net $run/champion.net --hidden 16"
)
for row in "${cases[@]}"; do
    IFS='|' read -r want line args <<<"$row"
    status=0
    # shellcheck disable=SC2086
    (unset DISPLAY && exec "$GAITLAB" $args) >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt" || status=$?
    [ "$status" -eq "$want" ] || fail "gaitlab $args ended with $status, not $want: $(cat "$E2E_DIR/err.txt")"
    one_line "$E2E_DIR/err.txt" || fail "gaitlab $args wrote not one line: $(cat "$E2E_DIR/err.txt")"
    case $(cat "$E2E_DIR/err.txt") in
        "$line"*) ;;
        *) fail "gaitlab $args wrote '$(cat "$E2E_DIR/err.txt")', not '$line...'" ;;
    esac
    # Only the network reader speaks on standard output (status 1).
    [ "$want" -eq 1 ] || [ ! -s "$E2E_DIR/out.txt" ] || fail "gaitlab $args printed: $(cat "$E2E_DIR/out.txt")"
done

x_start
app_start "$GAITLAB" --net "$run/champion.net" --hud
find_window
wait_for "the display line" 30 line_drawn start
# Five walkers, dropped one after another.
press h
walkers_drawn() {
    poll_shot "$1"
    [ "$(profile "$LAST" rg rows | cut -d' ' -f1)" -gt 500 ]
}
wait_for "the first walker" 30 walkers_drawn first
press h h h h
sleep 1
poll_shot dropped
# How tall the figures stand on the screen: the rows their red spans.
red_height() { profile "$1" rg rows | awk '{ print $4 - $3 }'; }
standing=$(red_height "$LAST")
[ "$standing" -gt 100 ] || fail "the walkers span only $standing rows as they land"
# Five seconds of simulation later they still stand, moving or not.
sleep 5
poll_shot later
still=$(red_height "$LAST")
[ $((still * 10)) -ge $((standing * 8)) ] ||
    fail "the walkers span $still rows after 5 s, fallen from $standing"
require_alive "with five walkers standing"
quit_with q
[ ! -s "$E2E_DIR/stderr.txt" ] ||
    fail "a walker was taken out or the engine gave up: $(head -c 300 "$E2E_DIR/stderr.txt")"
reading=$(sed -n 3p "$E2E_DIR/stdout.txt")
grep -qE '^figures 5  time ([6-9]|[1-9][0-9])\.[0-9] s' <<<"$reading" ||
    fail "at quit the display line read '$reading', not five figures after 6 s or more"
pass
