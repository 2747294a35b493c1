# Helpers for the display line's scenarios, sourced after lib.sh. The line
# itself (rates that change every half second) sits in the top 30 rows, so
# frames are compared below it.

SCENE_AREA=640x450+0+30

# scene_diff A B: pixels differing by more than a 3 % fuzz below the line.
scene_diff() {
    convert "$1" -crop "$SCENE_AREA" +repage "$1.scene.png"
    convert "$2" -crop "$SCENE_AREA" +repage "$2.scene.png"
    diff_pixels "$1.scene.png" "$2.scene.png"
}
scene_differs() {
    poll_shot "$2"
    [ "$(scene_diff "$1" "$LAST")" -gt 200 ]
}
scene_matches() {
    poll_shot "$2"
    [ "$(scene_diff "$1" "$LAST")" -le 20 ]
}
wait_scene_changed() { wait_for "the scene to change from $(basename "$1")" "$3" scene_differs "$1" "$2"; }

# ink_pixels FILE: text-coloured pixels (near black) in the display line's strip.
ink_pixels() { count_pixels "$1" 'r < 60 && g < 60 && b < 60' 400x20+0+0; }
line_drawn() {
    poll_shot "$1"
    [ "$(ink_pixels "$LAST")" -gt 100 ]
}

# red_columns FILE: "COUNT MEAN" of the figures' red pixels below the line,
# by column.
red_columns() {
    convert "$1" -fill '#cccccc' -draw 'rectangle 0,0 639,29' "$1.masked.png"
    profile "$1.masked.png" rg cols | cut -d' ' -f1,2
}

# stdout_has LINE: the program has written exactly this line.
stdout_has() { grep -qxF "$1" "$E2E_DIR/stdout.txt"; }

# expect_png FILE WxH: a valid PNG of that size.
expect_png() {
    local got
    got=$(identify -format '%m %wx%h' "$1" 2>&1) || fail "$1 is not a readable picture: $got"
    [ "$got" = "PNG $2" ] || fail "$1 is '$got', not a PNG of $2"
}
