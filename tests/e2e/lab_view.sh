#!/usr/bin/env bash
# gaitlab's orbit camera driven by real mouse drags: a left drag turns the
# view, 0.2 degree per pixel both ways; with the right button held, or
# without the left button, a drag turns nothing.
. "$(dirname "$0")/lib.sh"
e2e_begin lab_view
x_start
app_start "$1"
find_window

# Before any humanoid the scene is still, so every frame is the same.
wait_drawn start 640x20+0+0 "204 0"
base=$FRAME

slab_pixels() { count_pixels "$1" '!(r == 204 && g == 204 && b == 204)' "${2:-640x480+0+0}"; }

# Yaw +10 degrees brings the slab's near-left corner toward the eye, so the
# near edge (rows 370-430) runs lower on the left than on the right.
turned_right() {
    poll_shot right
    [ "$(slab_pixels "$LAST" 320x60+0+370)" -gt $(($(slab_pixels "$LAST" 320x60+320+370) + 1000)) ]
}
drag 300 200 50 0
wait_for "a 50-pixel left drag to the right to turn the near-left corner of the slab toward the eye" 20 turned_right

# None of these may turn the view; the left drag back then has to restore
# the first frame exactly.
drag 300 200 50 0 3
xdotool mousemove --window "$WIN" 300 200 mousedown 3 mousemove --window "$WIN" 350 200 mouseup 3
xdotool mousemove --window "$WIN" 300 200 mousedown 2 mousemove --window "$WIN" 350 200 mouseup 2
drag 350 200 -50 0
wait_for "the view to return to the first frame after dragging back (a drag with the right button held, or with only the right or middle button, must not turn it)" 20 \
    shot_matches "$base" back

# Mouse y is flipped, so a drag down raises the pitch and shows more of the
# slab's top face: the slab covers more of the frame.
more_slab() {
    poll_shot down
    [ "$(slab_pixels "$LAST")" -gt $(($(slab_pixels "$base") + 2000)) ]
}
drag 300 200 0 50
wait_for "a drag down to tilt the slab's top face toward the eye" 20 more_slab
drag 300 250 0 -50
wait_for "the view to return to the first frame after dragging back up" 20 shot_matches "$base" up

quit_with q
pass
