#!/usr/bin/env bash
# gaitlab --watch --record writes the episode as a video of one frame per
# fixed step at 60 fps and quits with status 0: a 2-second episode is 120
# frames and 2.0 seconds, however fast the machine drew them. An existing
# video is refused unless --overwrite, and an unwritable path is refused
# before any window opens, each with one line.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_record
command -v ffprobe >/dev/null || fail "ffprobe is not installed (scripts/deps.sh installs ffmpeg)"
lab_net_file "$E2E_DIR/silent.net" silent
video=$E2E_DIR/episode.mp4
x_start

probe() {
    ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames,r_frame_rate -show_entries format=duration \
        -of default=noprint_wrappers=1 "$1"
}

app_start "$1" --watch "$E2E_DIR/silent.net" --body sound --seconds 2 --record "$video"
find_window
app_wait_exit 120
[ "$APP_STATUS" -eq 0 ] || fail "the recording ended with status $APP_STATUS: $(cat "$E2E_DIR/stderr.txt")"
[ ! -s "$E2E_DIR/stderr.txt" ] || fail "unexpected stderr: $(head -c 300 "$E2E_DIR/stderr.txt")"
probe "$video" >"$E2E_DIR/probe.txt"
grep -qx 'nb_read_frames=120' "$E2E_DIR/probe.txt" || fail "not 120 frames: $(tr '\n' ' ' <"$E2E_DIR/probe.txt")"
grep -qx 'r_frame_rate=60/1' "$E2E_DIR/probe.txt" || fail "not 60 fps: $(tr '\n' ' ' <"$E2E_DIR/probe.txt")"
grep -qx 'duration=2.000000' "$E2E_DIR/probe.txt" || fail "not 2.0 s: $(tr '\n' ' ' <"$E2E_DIR/probe.txt")"

# Right side up: the background (204 grey, give or take the encoding) fills
# the rows under the overlay, the darker slab lies below the middle.
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_DIR/first-frame.png"
top=$(region_stats "$E2E_DIR/first-frame.png" 640x20+0+40 | cut -d' ' -f1)
slab=$(region_stats "$E2E_DIR/first-frame.png" 640x20+0+300 | cut -d' ' -f1)
[ "$top" -ge 200 ] && [ "$slab" -le 150 ] ||
    fail "the first frame is not right side up (grey $top at the top, $slab below the middle)"

# An existing video stays unless --overwrite; a missing directory is refused.
sum=$(md5sum <"$video")
for args in "--record $video" "--record $E2E_DIR/missing/episode.mp4" "--record $E2E_DIR/episode.txt"; do
    # shellcheck disable=SC2086
    status=0
    "$1" --watch "$E2E_DIR/silent.net" --body sound --seconds 2 $args >"$E2E_DIR/refused.out" 2>"$E2E_DIR/refused.err" || status=$?
    [ "$status" -ne 0 ] || fail "gaitlab accepted $args"
    one_line "$E2E_DIR/refused.err" || fail "not one line for $args: $(cat "$E2E_DIR/refused.err")"
    grep -q '^gaitlab: ' "$E2E_DIR/refused.err" || fail "no gaitlab: line for $args"
done
[ "$(md5sum <"$video")" = "$sum" ] || fail "the existing video was touched"
[ -z "$(xdotool search --name '^Somaview$' 2>/dev/null || true)" ] || fail "a refused recording opened a window"

app_start "$1" --watch "$E2E_DIR/silent.net" --body sound --seconds 1 --record "$video" --overwrite
app_wait_exit 120
[ "$APP_STATUS" -eq 0 ] || fail "--overwrite ended with status $APP_STATUS"
probe "$video" >"$E2E_DIR/probe-again.txt"
grep -qx 'nb_read_frames=60' "$E2E_DIR/probe-again.txt" || fail "--overwrite did not replace the video"
[ "$(ls "$E2E_DIR" | grep -c '\.tmp\.')" -eq 0 ] || fail "a temporary was left behind"
pass
