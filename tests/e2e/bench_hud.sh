#!/usr/bin/env bash
# gaitbench takes the window options too: with --hud --fps 30 --draw
# instanced it draws its figure, shows the display line (white on its black
# background), saves gaitbench-0001.png with s and quits with q.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin bench_hud
x_start
cd "$E2E_DIR"

rc=0
"$1" --fps 0 >/dev/null 2>"$E2E_DIR/bad.err" || rc=$?
[ "$rc" -eq 2 ] && [ "$(wc -l <"$E2E_DIR/bad.err")" -eq 1 ] && grep -q '^gaitbench: ' "$E2E_DIR/bad.err" ||
    fail "gaitbench --fps 0: status $rc, stderr '$(cat "$E2E_DIR/bad.err")'"

app_start "$1" --hud --fps 30 --draw instanced
find_window
white_line() {
    poll_shot "$1"
    [ "$(count_pixels "$LAST" 'r > 200 && g > 200 && b > 200' 400x20+0+0)" -gt 100 ]
}
wait_for "the display line" 30 white_line start
press space p
held_figure() {
    poll_shot "$1"
    [ "$(red_columns "$LAST" | cut -d' ' -f1)" -gt 500 ]
}
wait_for "the figure" 30 held_figure figure
press s
wait_for "the screenshot's name" 20 stdout_has gaitbench-0001.png
expect_png gaitbench-0001.png 640x480
[ "$(red_columns gaitbench-0001.png | cut -d' ' -f1)" -gt 500 ] || fail "the screenshot shows no figure"
quit_with q
grep -qE '^figures 1  time .*  paused$' "$E2E_DIR/stdout.txt" ||
    fail "no last reading with one held figure: $(cat "$E2E_DIR/stdout.txt")"
pass
