#!/usr/bin/env bash
# gaitlab --draw instanced draws the same picture as the default drawing.
# Both runs build the same scene: held (p) before the first figure, eight
# figures dropped, then twenty single steps (n) of 1/60 s. Held, the world
# only moves by those fixed steps, so both worlds are bit for bit alike
# whenever the keys arrive; the scenes are saved with s and compared below
# the display line (whose rates differ from run to run).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin lab_draw
x_start
cd "$E2E_DIR"

# run_scene N PROGRAM [ARGS...]: the scene, saved as gaitlab-000N.png.
run_scene() {
    local n=$1
    shift
    app_start "$@" --hud
    find_window
    wait_for "the display line" 30 line_drawn start
    press p h h h h h h h h
    press n n n n n n n n n n n n n n n n n n n n
    press s
    wait_for "a screenshot" 30 stdout_has "$(printf 'gaitlab-%04d.png' "$n")"
    quit_with q
    cp "$E2E_DIR/stdout.txt" "$E2E_DIR/stdout-$n.txt"
}
run_scene 1 "$1"
run_scene 2 "$1" --draw instanced

expect_png gaitlab-0001.png 640x480
expect_png gaitlab-0002.png 640x480
# The scene must be there to compare: eight red figures and the slab.
for f in gaitlab-0001.png gaitlab-0002.png; do
    red=$(red_columns "$f" | cut -d' ' -f1)
    [ "$red" -gt 5000 ] || fail "$f shows only $red red figure pixels"
done
convert gaitlab-0001.png -crop "$SCENE_AREA" +repage immediate.png
convert gaitlab-0002.png -crop "$SCENE_AREA" +repage instanced.png
rmse=$(compare -metric RMSE immediate.png instanced.png null: 2>&1 | sed -E 's/.*\((.*)\)/\1/') || true
differing=$(diff_pixels immediate.png instanced.png)
echo "instanced against immediate: RMSE $rmse (0-1), $differing pixels differ by more than 3 %"
awk -v r="$rmse" 'BEGIN { exit !(r < 0.01) }' || fail "the pictures differ: RMSE $rmse"
[ "$differing" -le 300 ] || fail "the pictures differ in $differing pixels"
pass
