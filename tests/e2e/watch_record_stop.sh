#!/usr/bin/env bash
# A recording abandoned before the episode's end (q, SIGINT, SIGTERM, SIGHUP
# or the window closed) leaves no video, no temporary and no ffmpeg behind,
# says so in one line, and ends with the status the README gives: 1 for q
# and a closed window, 130, 143 and 129 for the signals, as a shell reports
# them. Arguments: gaitlab, gaitevolve (unused), close_window.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/watch_lib.sh"
e2e_begin watch_record_stop
gaitlab=$1
close_window=$3
[ -x "$close_window" ] || fail "close_window is not built"
lab_net_file "$E2E_DIR/silent.net" silent
video=$E2E_DIR/episode.mp4
x_start

# The processes whose command line names the recording's temporary: the
# encoder writing it.
encoders() {
    local f
    for f in /proc/[0-9]*/cmdline; do
        tr '\0' ' ' <"$f" 2>/dev/null | grep -q -- "$video\.tmp\." && basename "$(dirname "$f")"
    done
    return 0
}
encoder_running() { [ -n "$(encoders)" ]; }

for how in q SIGINT SIGTERM SIGHUP close; do
    # A minute of episode: far longer than any of these takes.
    app_start "$gaitlab" --watch "$E2E_DIR/silent.net" --body sound --seconds 60 --record "$video"
    find_window
    wait_for "ffmpeg to start encoding" 60 encoder_running
    case $how in
        q) press q; expected=1 ;;
        SIGINT) kill -INT "$APP_PID"; expected=130 ;;
        SIGTERM) kill -TERM "$APP_PID"; expected=143 ;;
        SIGHUP) kill -HUP "$APP_PID"; expected=129 ;;
        close) "$close_window" "$WIN"; expected=1 ;;
    esac
    app_wait_exit 30
    [ "$APP_STATUS" -eq "$expected" ] ||
        fail "$how ended the recording with status $APP_STATUS, not $expected: $(cat "$E2E_DIR/stderr.txt")"
    one_line "$E2E_DIR/stderr.txt" || fail "$how: not one line: $(cat "$E2E_DIR/stderr.txt")"
    grep -qx "gaitlab: recording stopped before the episode's end; $video not written" \
        "$E2E_DIR/stderr.txt" || fail "$how: unexpected line: $(cat "$E2E_DIR/stderr.txt")"
    [ ! -e "$video" ] || fail "$how left a video"
    [ "$(ls "$E2E_DIR" | grep -c '\.tmp\.')" -eq 0 ] || fail "$how left a temporary: $(ls "$E2E_DIR")"
    left=$(encoders)
    if [ -n "$left" ]; then
        kill -9 $left 2>/dev/null || true
        fail "$how left ffmpeg running (pid $left)"
    fi
done
pass
