#!/usr/bin/env bash
# gaitbench's 'b' and 'f': a box appears standing on the slab at the origin
# and 'f' kicks it straight up; upper-case B, F, Q and other keys do nothing.
. "$(dirname "$0")/lib.sh"
e2e_begin bench_box
x_start
app_start "$1"
find_window
wait_drawn slab 400x100+120+370 "100 0"

press B F Q x h 1
expect_still "$FRAME" "the scene to be unchanged after B F Q x h 1"

# The 2 x 5 x 3 box at the origin, bottom on the slab, takes the slab's grey
# material; its front face (z = 1.5, 28.5 from the eye, 2.5 to 7.5 below
# it) is lit like the lab slab's front face, grey 128, over columns 297-343
# and rows 298-413.
press b
wait_drawn box 30x90+305+310 "128 0"
wait_for "the box to come to rest" 20 shot_matches "$FRAME" box
rest=$LAST
read -r _ _ top bottom <<<"$(profile "$rest" grey:128 rows)"
read -r _ _ left right <<<"$(profile "$rest" grey:128 cols)"
near() { [ $(($1 - $2)) -le 3 ] && [ $(($2 - $1)) -le 3 ]; }
near "$top" 298 && near "$bottom" 413 && near "$left" 297 && near "$right" 343 ||
    fail "box front face spans rows $top-$bottom, columns $left-$right; expected 298-413, 297-343"

press B F Q
expect_still "$rest" "the box to stay where it was after B F Q"

# The kick pushes the box's centre: it rises without turning, so its front
# face keeps its grey and columns while its rows move up. Judged until it
# leaves the view or comes back down, after which it may bounce and turn.
burst kick 1.5 key f
higher="" moved=""
for shot_file in "$E2E_DIR"/kick-*.png; do
    read -r n _ t b <<<"$(profile "$shot_file" grey:128 rows)"
    if [ "$n" -eq 0 ]; then moved=1; break; fi
    read -r _ _ l r <<<"$(profile "$shot_file" grey:128 cols)"
    near "$l" "$left" && near "$r" "$right" ||
        fail "after f the box face spans columns $l-$r in $(basename "$shot_file"), not $left-$right"
    [ "$b" -le $((bottom + 3)) ] || fail "after f the box face reaches row $b in $(basename "$shot_file"), below its rest"
    if [ "$t" -lt $((top - 10)) ]; then
        higher=1 moved=1
    elif [ -n "$higher" ]; then
        break
    fi
done
[ -n "$moved" ] || fail "the box did not move after f"
# The kick lasts one world step, sized by the frame time: on a loaded
# machine the box can leave the view between two screenshots.
[ -n "$higher" ] || echo "note: the box left the view before a screenshot caught it rising"

quit_with q
expect_stdout '' "after b, f and q"
pass
