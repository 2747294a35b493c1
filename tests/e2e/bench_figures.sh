#!/usr/bin/env bash
# gaitbench's space: a dark red figure with one olive forearm at the fixed
# spot in the middle; a second space adds a second one; 'q' then ends the
# program with status 0, objects and all.
. "$(dirname "$0")/lib.sh"
e2e_begin bench_figures
x_start
app_start "$1"
find_window
wait_drawn slab 400x100+120+370 "100 0"

# Figures flail at once and soon leave the view: judge a burst taken
# around both presses, the second half a second after the first, while the
# first figure is still there. The first red frame shows the first figure.
burst figures 2.5 key space sleep 0.5 key space
first=""
for shot_file in "$E2E_DIR"/figures-*.png; do
    if [ "$(profile "$shot_file" rg rows | cut -d' ' -f1)" -ge 300 ]; then first=$shot_file; break; fi
done
[ -n "$first" ] || fail "no red figure in any screenshot after space"

# Torso centre at (0, 3.5, 0): 1.5 below the eye's level, 30 away, so the
# figure stands around column 320, from about row 220 down to row 400.
read -r area red_col _ <<<"$(profile "$first" rg cols)"
read -r _ red_row _ <<<"$(profile "$first" rg rows)"
if [ "$red_col" -lt 280 ] || [ "$red_col" -gt 360 ] || [ "$red_row" -lt 250 ] || [ "$red_row" -gt 360 ]; then
    fail "figure centred at column $red_col, row $red_row in $(basename "$first"); expected about 320, 300"
fi
# Red material: the white highlight adds equally to green and blue.
tinted=$(count_pixels "$first" 'r > g + 38 && (g > b + 2 || b > g + 2)')
[ "$tinted" -le $((area / 20)) ] ||
    fail "$tinted of the figure's $area red pixels in $(basename "$first") have green and blue apart"

# One olive forearm, the +x one: right of the figure's middle on screen.
olive=$(blobs "$first" gb)
[ "$(grep -c . <<<"$olive")" -eq 1 ] ||
    fail "expected one olive forearm in $(basename "$first"), found: $(tr '\n' ' ' <<<"$olive")"
read -r _ olive_col _ <<<"$(profile "$first" gb cols)"
[ "$olive_col" -gt "$red_col" ] ||
    fail "olive forearm at column $olive_col, not right of the figure's middle ($red_col)"

# The second figure is built into the first; each has its olive forearm.
found=""
for shot_file in "$E2E_DIR"/figures-*.png; do
    if [ "$(blobs "$shot_file" gb | grep -c .)" -eq 2 ]; then found=$shot_file; break; fi
done
[ -n "$found" ] || fail "no screenshot after the second space shows two olive forearms"

quit_with q
expect_stdout '' "after space, space and q"
pass
