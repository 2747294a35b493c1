#!/usr/bin/env bash
# gaitlab at start: the timer line comes before the window, the window has
# its size and place, and the first frame shows the lit slab on light grey.
. "$(dirname "$0")/lib.sh"
e2e_begin lab_start
x_start
app_start "$1"
find_window

# Written and flushed before the window is created, so already in the file.
expect_stdout "$LAB_TIMER_LINE" "when the window appears"

expect_window_geometry

# Expected greys, by hand from the lighting set-up: global ambient 0.2 (the GL
# default) and light ambient 0.2 on material 0.5 give 0.2; diffuse 0.8 on 0.5
# adds 0.4 * N.L with L = (20,20,30)/41.23. The top face (N.L = 0.485) is then
# 0.394 -> 100; the front face (N.L = 0.728, plus a 0.012 specular tail) 0.503
# -> 128. The slab spans rows 277-350 (top face, seen from 2.5 above it) and
# 350-394 (front face) of a 40-degree view from 30 away.
wait_drawn first 640x20+0+0 "204 0"
frame=$FRAME

expect_grey() {
    local what=$1 region=$2 want=$3 mean sd
    read -r mean sd <<<"$(region_stats "$frame" "$region")"
    if [ $((mean - want)) -gt 6 ] || [ $((want - mean)) -gt 6 ] || [ "$sd" -gt 3 ]; then
        fail "$what ($region) has grey $mean (sd $sd), expected a uniform $want"
    fi
}
expect_grey "background above the slab" 640x260+0+0 204
expect_grey "slab top face" 240x50+200+290 100
expect_grey "slab front face" 600x30+20+358 128
expect_grey "background below the slab" 640x70+0+405 204

quit_with q
expect_stdout "$LAB_TIMER_LINE" "after q"
pass
