#!/usr/bin/env bash
# gaitlab --watch A --watch B plays both networks on one start, each in its
# own lane and colour with its own display line: the first in the body's red
# nearer the side camera, the second blue; from behind the two stand apart,
# the first on the right. p holds both; a recording of the pair has one
# frame per step of the longer episode.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
. "$(dirname "$0")/instrument_lib.sh"
e2e_begin watch_compare
command -v ffprobe >/dev/null || fail "ffprobe is not installed (scripts/deps.sh installs ffmpeg)"
lab_net_file "$E2E_DIR/silent.net" silent
lab_net_file "$E2E_DIR/moving.net" moving
x_start

app_start "$1" --watch "$E2E_DIR/silent.net" --watch "$E2E_DIR/moving.net" --body sound --seconds 6
find_window
wait_for "the overlay" 30 overlay_drawn
press r p
wait_still held 20
held=$LAST
# Three display lines, 16 rows apart: the start's and one per network.
for row in 10 26 42; do
    [ "$(region_stats "$held" "400x10+4+$row" | cut -d' ' -f2)" -gt 0 ] ||
        fail "no display line at row $row"
done
[ "$(region_stats "$held" 400x10+4+58 | cut -d' ' -f2)" -eq 0 ] || fail "a fourth display line"
# From the side, the second lane stands beyond the first and to its right.
read -r red red_at <<<"$(colour_columns "$held" rg)"
read -r blue blue_at <<<"$(colour_columns "$held" blue)"
[ "$red" -gt 300 ] && [ "$blue" -gt 300 ] || fail "not two figures, red and blue ($red and $blue pixels)"
[ "$blue_at" -gt $((red_at + 15)) ] || fail "the lanes overlap from the side (red at $red_at, blue at $blue_at)"

press v
wait_changed "$held" behind 20
wait_still behind 20
read -r _ red_at <<<"$(colour_columns "$LAST" rg)"
read -r _ blue_at <<<"$(colour_columns "$LAST" blue)"
[ "$red_at" -gt $((blue_at + 40)) ] ||
    fail "from behind the lanes do not stand apart, the first on the right (red at $red_at, blue at $blue_at)"
behind=$LAST

press p
wait_changed "$behind" playing 20
press p
wait_still held-again 20
quit_with q

probe() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of default=noprint_wrappers=1 "$1"
}
app_start "$1" --watch "$E2E_DIR/silent.net" --watch "$E2E_DIR/moving.net" --body sound \
    --seconds 2 --record "$E2E_DIR/pair.mp4"
app_wait_exit 120
[ "$APP_STATUS" -eq 0 ] || fail "the recording ended with status $APP_STATUS: $(cat "$E2E_DIR/stderr.txt")"
[ "$(probe "$E2E_DIR/pair.mp4")" = nb_read_frames=120 ] ||
    fail "the pair's recording is not 120 frames: $(probe "$E2E_DIR/pair.mp4")"
ffmpeg -v error -i "$E2E_DIR/pair.mp4" -frames:v 1 "$E2E_DIR/first-frame.png"
read -r red _ <<<"$(colour_columns "$E2E_DIR/first-frame.png" rg)"
read -r blue _ <<<"$(colour_columns "$E2E_DIR/first-frame.png" blue)"
[ "$red" -gt 300 ] && [ "$blue" -gt 300 ] || fail "the recording does not show both lanes ($red, $blue)"
pass
