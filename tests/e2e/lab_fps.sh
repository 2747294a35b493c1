#!/usr/bin/env bash
# --fps caps the frames drawn: gaitlab --hud --fps 10 draws about ten a
# second (counted by the display and reported at q), never many more. Bad
# window options give one line on stderr, exit status 2 and no window.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/hud_lib.sh"
e2e_begin lab_fps
x_start

for bad in "--fps 0" "--fps -3" "--fps 1001" "--fps ten" "--fps" "--draw fast" "--hud extra"; do
    rc=0
    # shellcheck disable=SC2086
    "$1" $bad >"$E2E_DIR/bad.out" 2>"$E2E_DIR/bad.err" || rc=$?
    [ "$rc" -eq 2 ] || fail "gaitlab $bad exited with $rc, not 2"
    [ "$(wc -l <"$E2E_DIR/bad.err")" -eq 1 ] || fail "gaitlab $bad wrote $(wc -l <"$E2E_DIR/bad.err") lines on stderr, not one"
    grep -q '^gaitlab: ' "$E2E_DIR/bad.err" || fail "gaitlab $bad: the error does not name the program: $(cat "$E2E_DIR/bad.err")"
    [ ! -s "$E2E_DIR/bad.out" ] || fail "gaitlab $bad wrote on stdout"
done

app_start "$1" --hud --fps 10 --draw instanced
find_window
wait_for "the display line" 30 line_drawn start
press h h
sleep 4
quit_with q
read -r frames seconds <<<"$(sed -nE 's/^([0-9]+) frames in ([0-9.]+) s$/\1 \2/p' "$E2E_DIR/stdout.txt")"
[ -n "$frames" ] || fail "no frame count at quit: $(cat "$E2E_DIR/stdout.txt")"
echo "--fps 10: $frames frames in $seconds s"
# Generous: a cap of ten a second, plus a few frames GLUT draws for its own
# reasons (mapping, key presses); a slow machine may draw fewer.
awk -v f="$frames" -v s="$seconds" 'BEGIN { exit !(s >= 4 && f <= 10 * s + 15 && f >= 10) }' ||
    fail "$frames frames in $seconds s under --fps 10"
pass
