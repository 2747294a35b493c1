#!/usr/bin/env bash
# gaitbench at start: nothing on stdout, the same window as gaitlab, a black
# frame with the slab's top face below the horizon, and 'q' ends it with 0.
. "$(dirname "$0")/lib.sh"
e2e_begin bench_start
x_start
app_start "$1"
find_window
expect_stdout '' "when the window appears"

expect_window_geometry

# The view is lowered by 5, so the eye is 7.5 above the slab's top face:
# its far edge lies at row 350 and the face (lit grey 100, as in gaitlab)
# fills the bottom of the window; the front face is out of view. Above the
# slab there is only the black clear colour.
wait_drawn slab 400x100+120+370 "100 0"
[ "$(region_stats "$FRAME" 640x340+0+0)" = "0 0" ] ||
    fail "the frame above the slab is not black: grey $(region_stats "$FRAME" 640x340+0+0) (mean, sd)"

quit_with q
expect_stdout '' "after q"
pass
