#!/usr/bin/env bash
# v cycles the watch window's cameras: from the side (the first), from
# behind, the free orbit, and back to the very first frame; a drag orbits in
# a following view and dragging back restores it; --view behind and --view
# free start where v leads. From the side the standing walker shows less
# breadth than from behind.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
. "$(dirname "$0")/instrument_lib.sh"
e2e_begin watch_view
x_start
walker_net_file "$E2E_DIR/standing.net"

# A one-second episode: its last frame stays, so every view is still.
# ended_in NAME PROGRAM ARGS...
ended_in() {
    local name=$1
    shift
    app_start "$@" --watch "$E2E_DIR/standing.net" --seconds 1
    find_window
    wait_for "the overlay" 30 overlay_drawn
    wait_still "$name" 60
}

ended_in side "$1" --view side
side=$LAST
press v
wait_changed "$side" behind 20
wait_still behind 20
behind=$LAST
# From behind, the standing walker is as wide as its shoulders; from the side
# only as wide as its torso is deep.
side_width=$(colour_columns "$side" rg | cut -d' ' -f1)
behind_width=$(colour_columns "$behind" rg | cut -d' ' -f1)
[ "$behind_width" -gt $((side_width + side_width / 4)) ] ||
    fail "the figure from behind ($behind_width red pixels) is not broader than from the side ($side_width)"
press v
wait_changed "$behind" free 20
wait_still free 20
free=$LAST
[ "$(diff_pixels "$side" "$free")" -gt 200 ] || fail "the free view is the side view"
press v
wait_for "the side view again" 20 shot_matches "$side" side-again

drag 300 200 60 0
wait_changed "$side" orbited 20
drag 360 200 -60 0
wait_for "the side view after dragging back" 20 shot_matches "$side" dragged-back
quit_with q

for view in behind free; do
    ended_in "first-$view" "$1" --view "$view"
    expected=$behind
    [ "$view" = free ] && expected=$free
    same_frame "$expected" "$LAST" || fail "--view $view does not start where v leads"
    quit_with q
done
pass
