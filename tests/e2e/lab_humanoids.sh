#!/usr/bin/env bash
# gaitlab's 'h': a dark red figure appears where the unseeded generator puts
# the first one and drops, and 'q' still ends with status 0.
. "$(dirname "$0")/lib.sh"
e2e_begin lab_humanoids
x_start
app_start "$1"
find_window
wait_drawn start 640x20+0+0 "204 0"

# The figure falls for 0.6 s and then tends to flail out of view within a
# second: take a burst of screenshots first, judge them afterwards.
burst fall 2 key h
seen=()
for shot_file in "$E2E_DIR"/fall-*.png; do
    read -r n mean _ <<<"$(profile "$shot_file" rg rows)"
    if [ "$n" -ge 300 ]; then seen+=("$shot_file $n $mean"); fi
done
[ "${#seen[@]}" -ge 2 ] || fail "a red figure was seen in ${#seen[@]} screenshots after h, expected at least 2"
read -r first area first_mean <<<"${seen[0]}"

# Material (0.5,0,0) under the scene's light: red 0.2 to 0.6 (51 to 153)
# with no green or blue; the white specular highlight adds equally to all
# three, so green and blue stay equal everywhere on the figure.
tinted=$(count_pixels "$first" 'r > g + 38 && (g > b + 2 || b > g + 2)')
[ "$tinted" -le $((area / 20)) ] ||
    fail "$tinted of the figure's $area pixels in $(basename "$first") have green and blue apart: not a red material"
too_bright=$(count_pixels "$first" 'g == 0 && b == 0 && r > 160')
[ "$too_bright" -eq 0 ] ||
    fail "$too_bright unhighlighted figure pixels in $(basename "$first") are redder than a 0.5 material can be lit"

# The generator's first two draws, 41 and 18467, put the first figure at
# x = -9, z = -3: left of the centre, around column 140.
read -r _ _ _ right <<<"$(profile "$first" rg cols)"
[ "$right" -lt 320 ] ||
    fail "first figure reaches column $right in $(basename "$first"), expected it in the left half (spawn x = -9)"

# Until it touches something only gravity moves the figure's centre of
# mass, whatever its network does with the limbs: the red area sinks.
lowest=$first_mean
for entry in "${seen[@]:1}"; do
    read -r _ _ mean <<<"$entry"
    [ "$mean" -gt "$lowest" ] && lowest=$mean
done
[ "$lowest" -ge $((first_mean + 15)) ] ||
    fail "the figure did not drop: first seen around row $first_mean, lowest later at row $lowest"

quit_with q
expect_stdout "$LAB_TIMER_LINE" "after h and q"
pass
