#!/usr/bin/env bash
# Commands that cannot be followed are refused before anything is written:
# a body that senses commands in episodes that give none, commands for a
# body that senses none, the track fitness with nothing to track, commands
# out of their ranges on the command line, in a recipe's command block or
# in a commands file, and a command sense that reads nothing it knows. Each
# is one line on standard error naming the file, the field or the option,
# exit status 2, and no run directory. Takes the paths of gaitlab and
# gaitevolve; needs no display.
set -euo pipefail
gaitlab=$1
evolve=$2
dir=$PWD/steer_refused
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
fail() {
    echo "FAIL steer_refused: $*"
    exit 1
}
awk 'BEGIN { printf "0.000000\n19\n1 5 \n10\n"; for (i = 0; i < 145; i++) printf "%f\n", 0 }' >steer.net
awk 'BEGIN { printf "0.000000\n17\n1 5 \n10\n"; for (i = 0; i < 135; i++) printf "%f\n", 0 }' >walker.net
printf '# command from step 0 (0.00 s): speed 11, turn 0\n' >fast.txt
bodies=$(dirname "$0")/../../bodies
# The walker with the steering walker's command block, and the steering
# walker's sense reading something no sense reads.
jq '.evolution.command = {"speed": 2}' "$bodies/walker.json" >blind.json
jq '.senseSets.walk[11].reads = "distance"' "$bodies/walker-steer.json" >odd.json

sensed="senses[11]: reads commands, but the episodes give none (--command-speed, or the recipe's command block)"
unsensed="senses: none reads commands, but the episodes give them (--command-speed, or the recipe's command block)"
# program | arguments | standard error
cases=(
    "gaitevolve|run --out r --body walker-steer --command-speed 0|gaitevolve: walker-steer: $sensed"
    "gaitevolve|run --out r --command-speed 2|gaitevolve: walker: $unsensed"
    "gaitevolve|run --out r --body blind.json|gaitevolve: blind.json: $unsensed"
    "gaitevolve|run --out r --fitness track|gaitevolve: walker: the track fitness needs commands to follow (--command-speed, or the recipe's command block)"
    "gaitevolve|run --out r --body walker-steer --command-speed 11|gaitevolve: --command-speed: '11' is not a number from 0 to 10 (see --help)"
    "gaitevolve|run --out r --body walker-steer --command-turn 4|gaitevolve: --command-turn: '4' is not a number from 0 to 3 (see --help)"
    "gaitevolve|run --out r --body walker-steer --command-speed-least 5|gaitevolve: --command-speed-least: 5 is more than --command-speed (4): the speeds would have no range"
    "gaitevolve|run --out r --body walker-steer --command-hold-most 2|gaitevolve: --command-hold-most: 2 is less than --command-hold-least (3): the holds would have no range"
    "gaitevolve|run --out r --command-stand 0.5|gaitevolve: --command-stand: there are no commands to share without --command-speed"
    "gaitevolve|run --out r --body odd.json|gaitevolve: odd.json: senseSets.walk[11].reads: unknown 'distance' (one of speedAndTurn, headingAndSpeed)"
    "gaitevolve|eval steer.net --body walker-steer|gaitevolve: walker-steer: $sensed"
    "gaitevolve|eval steer.net --body walker-steer --commands fast.txt|gaitevolve: fast.txt: line 1: speed 11 is not from -10 to 10 units/s"
    "gaitevolve|eval steer.net --body walker-steer --commands steer.net|gaitevolve: steer.net: no command lines ('# command from step N (T s): speed S, turn R')"
    "gaitevolve|eval walker.net --suite tracking|gaitevolve: --suite tracking: walker senses no commands to follow"
    "gaitlab|--watch steer.net --body walker-steer|gaitlab: walker-steer: $sensed"
)
declare -A path=([gaitlab]=$gaitlab [gaitevolve]=$evolve)
for row in "${cases[@]}"; do
    IFS='|' read -r program args line <<<"$row"
    rm -rf r
    ended=0
    # shellcheck disable=SC2086
    DISPLAY= timeout 60 "${path[$program]}" $args >stdout.txt 2>stderr.txt || ended=$?
    [ "$ended" -eq 2 ] || fail "$program $args ended with status $ended, not 2: $(head -c 300 stderr.txt)"
    [ "$(cat stderr.txt)" = "$line" ] ||
        fail "$program $args wrote to standard error '$(head -c 300 stderr.txt)', not '$line'"
    [ ! -e r ] || fail "$program $args left a run directory"
done
echo "PASS steer_refused"
