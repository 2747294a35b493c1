# Harness for the end-to-end scenarios: a private Xvfb, one program under
# test, real input through XTEST and screenshots read back with ImageMagick.
# Sourced by each scenario; scenarios share nothing and may run in parallel.
#
# Artefacts (stdout, stderr, screenshots) go to ./<scenario>/ under the
# current directory, which ctest sets to the build tree, and stay there.
set -euo pipefail

E2E_NAME=""
E2E_DIR=""
XVFB_PID=""
WATCHDOG_PID=""
APP_PID=""
APP_STATUS=""
WIN=""
LAST=""
SHOT_SEQ=0
E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

e2e_begin() {
    E2E_NAME=$1
    E2E_DIR=$PWD/$E2E_NAME
    rm -rf "$E2E_DIR"
    mkdir -p "$E2E_DIR"
    local tool
    for tool in Xvfb xdotool xwininfo import convert compare; do
        command -v "$tool" >/dev/null ||
            { echo "FAIL $E2E_NAME: $tool is not installed (scripts/deps.sh installs it)"; exit 1; }
    done
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
}

# e2e_name BASE [ARGS...]: BASE, then the program's arguments as a suffix, so
# that one scenario run with several argument sets keeps separate artefacts.
e2e_name() {
    local name=$1 arg
    shift
    for arg in "$@"; do name=${name}_${arg//[^A-Za-z0-9]/}; done
    echo "$name"
}

e2e_cleanup() {
    local rc=$?
    if [ -n "$APP_PID" ]; then kill -9 "$APP_PID" 2>/dev/null || true; fi
    if [ -n "$WATCHDOG_PID" ]; then kill "$WATCHDOG_PID" 2>/dev/null || true; fi
    # TERM, not KILL: Xvfb then removes its lock file and socket.
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    if [ "$rc" -ne 0 ]; then
        echo "artefacts kept in $E2E_DIR"
        if [ -s "$E2E_DIR/stderr.txt" ]; then
            echo "--- program stderr (last lines)"
            tail -n 40 "$E2E_DIR/stderr.txt"
        fi
    fi
    return "$rc"
}

fail() {
    echo "FAIL $E2E_NAME: $*"
    exit 1
}

pass() {
    echo "PASS $E2E_NAME"
}

x_launch() {
    local fdfile=$E2E_DIR/display
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >>"$E2E_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start (see xvfb.log)"
        sleep 0.1
    done
    [ -s "$fdfile" ] || fail "Xvfb gave no display number within 10 s"
    export DISPLAY=:$(head -n1 "$fdfile")
}

# Three answers in a row, a tenth of a second apart, from a live server.
x_answers() {
    local i answered=0
    for i in $(seq 30); do
        if kill -0 "$XVFB_PID" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1; then
            answered=$((answered + 1))
            [ "$answered" -ge 3 ] && return 0
        else
            answered=0
        fi
        sleep 0.1
    done
    return 1
}

# Private server: -displayfd lets Xvfb pick a free display itself, so tests
# running side by side never race for a number. A server another test is
# just shutting down can still answer on a number it has released for a
# moment, so the new one must be seen answering before it is used; if it
# does not, a fresh server is started.
x_start() {
    local attempt
    for attempt in 1 2 3; do
        x_launch
        x_answers && break
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        [ "$attempt" -lt 3 ] || fail "Xvfb on $DISPLAY did not answer (see xvfb.log)"
    done
    # If ctest kills this script on timeout the trap cannot run: a watchdog
    # then takes the program and the server down.
    local parent=$$ app_file=$E2E_DIR/app.pid xvfb=$XVFB_PID
    (
        trap - EXIT
        while kill -0 "$parent" 2>/dev/null; do sleep 1; done
        [ -s "$app_file" ] && kill -9 "$(cat "$app_file")"
        kill "$xvfb"
    ) >/dev/null 2>&1 &
    WATCHDOG_PID=$!
}

# app_start PROGRAM [ARGS...]: runs it in the background, stdout and stderr
# captured.
app_start() {
    [ -x "$1" ] || fail "program $1 is not built"
    APP_ARGS=("$@")
    "$@" >"$E2E_DIR/stdout.txt" 2>"$E2E_DIR/stderr.txt" &
    APP_PID=$!
    echo "$APP_PID" >"$E2E_DIR/app.pid"
}

# True while the program runs; an exited child lingers as a zombie.
app_running() {
    [ -n "$APP_PID" ] && [ -e "/proc/$APP_PID" ] &&
        [ "$(cut -d' ' -f3 "/proc/$APP_PID/stat" 2>/dev/null)" != Z ]
}

require_alive() {
    app_running && return 0
    APP_STATUS=0
    wait "$APP_PID" 2>/dev/null || APP_STATUS=$?
    APP_PID=""
    fail "program is no longer running ($*; exit status $APP_STATUS)"
}

# Waits for the program's window by its title; WIN gets its id.
find_window() {
    local i restarts=0
    for i in $(seq 150); do
        # Now and then a server that answered the harness refuses the
        # program's first connection (seen only with tests running side by
        # side); that is the harness's fault, not the program's, so both are
        # started afresh.
        if ! app_running && [ "$restarts" -lt 2 ] &&
            grep -q "failed to open display" "$E2E_DIR/stderr.txt" 2>/dev/null; then
            restarts=$((restarts + 1))
            wait "$APP_PID" 2>/dev/null || true
            echo "display refused the program; fresh server, try $((restarts + 1))" >>"$E2E_DIR/xvfb.log"
            kill "$WATCHDOG_PID" "$XVFB_PID" 2>/dev/null || true
            wait "$XVFB_PID" 2>/dev/null || true
            x_start
            app_start "${APP_ARGS[@]}"
            continue
        fi
        require_alive "waiting for its window"
        WIN=$(xdotool search --onlyvisible --name '^Somaview$' 2>/dev/null | head -n1 || true)
        [ -n "$WIN" ] && return 0
        sleep 0.2
    done
    fail "no visible window titled Somaview within 30 s"
}

# shot NAME: screenshot of the window into NAME.png; prints the path.
# Both programs open their window 640 x 480 at (250, 150).
expect_window_geometry() {
    local geometry size place
    geometry=$(xwininfo -id "$WIN")
    size=$(awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }' <<<"$geometry")
    [ "$size" = 640x480 ] || fail "window is $size, not 640x480"
    place=$(awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x "," y }' <<<"$geometry")
    [ "$place" = 250,150 ] || fail "window is at $place, not 250,150"
}

shot() {
    local f=$E2E_DIR/$1.png
    import -silent -window "$WIN" "$f" 2>>"$E2E_DIR/import.log" || fail "could not take screenshot $1"
    echo "$f"
}

# poll_shot NAME: numbered screenshot into LAST, so that every attempt of a
# polling loop stays inspectable. Not for $(...): the count must persist.
poll_shot() {
    SHOT_SEQ=$((SHOT_SEQ + 1))
    LAST=$(shot "$(printf '%s-%03d' "$1" "$SHOT_SEQ")")
}

# region_stats FILE WxH+X+Y: mean and standard deviation of the grey level
# (0-255) over the region, as "mean sd".
region_stats() {
    convert "$1" -crop "$2" +repage -colorspace Gray \
        -format '%[fx:round(255*mean)] %[fx:round(255*standard_deviation)]' info:
}

# count_pixels FILE AWK-CONDITION [WxH+X+Y]: number of pixels whose r, g, b
# (0-255) satisfy the condition, counted from the colour histogram.
count_pixels() {
    local crop=()
    if [ $# -ge 3 ]; then crop=(-crop "$3" +repage); fi
    convert "$1" "${crop[@]}" -depth 8 -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+): *\( *([0-9.]+), *([0-9.]+), *([0-9.]+).*/\1 \2 \3 \4/' |
        awk "{ r = \$2; g = \$3; b = \$4 } $2 { n += \$1 } END { print n + 0 }"
}

# diff_pixels A B: number of pixels that differ by more than a 3 % fuzz.
diff_pixels() {
    local out rc=0
    out=$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1) || rc=$?
    [ "$rc" -le 1 ] || fail "compare failed on $1 and $2: $out"
    echo "${out%% *}"
}

# wait_for WHAT SECONDS COMMAND...: polls the command until it succeeds;
# llvmpipe on a loaded machine is slow, so conditions beat fixed sleeps.
wait_for() {
    local what=$1 secs=$2
    shift 2
    local end=$((SECONDS + secs))
    while :; do
        require_alive "waiting for $what"
        "$@" && return 0
        [ "$SECONDS" -lt "$end" ] || fail "timed out after $secs s waiting for $what"
        sleep 0.2
    done
}

# wait_changed BASE NAME SECONDS: polls screenshots until one differs from
# BASE in more than 200 pixels; LAST is that screenshot.
shot_differs() {
    poll_shot "$2"
    [ "$(diff_pixels "$1" "$LAST")" -gt 200 ]
}
wait_changed() { wait_for "the frame to change from $(basename "$1")" "$3" shot_differs "$1" "$2"; }

# shot_matches BASE NAME: a new screenshot matches BASE (up to 20 pixels).
shot_matches() {
    poll_shot "$2"
    [ "$(diff_pixels "$1" "$LAST")" -le 20 ]
}

# Real key presses through XTEST go to the focused window, so focus first.
press() {
    require_alive "before pressing $*"
    xdotool windowfocus --sync "$WIN"
    xdotool key --delay 40 "$@"
}

# drag X Y DX DY [BUTTON]: real left-button drag inside the window from
# (X, Y) by (DX, DY) in 5-pixel steps, with BUTTON, if given, held down
# around the whole drag.
drag() {
    local x=$1 y=$2 dx=$3 dy=$4 held=${5:-}
    require_alive "before dragging"
    local adx=${dx#-} ady=${dy#-}
    local n=$(((adx > ady ? adx : ady) / 5))
    [ "$n" -ge 1 ] || n=1
    xdotool mousemove --window "$WIN" "$x" "$y"
    if [ -n "$held" ]; then xdotool mousedown "$held"; fi
    xdotool mousedown 1
    local i
    for i in $(seq "$n"); do
        xdotool mousemove --window "$WIN" $((x + dx * i / n)) $((y + dy * i / n))
        sleep 0.02
    done
    xdotool mouseup 1
    if [ -n "$held" ]; then xdotool mouseup "$held"; fi
}

# app_wait_exit SECONDS: waits for the program to end; APP_STATUS gets its
# exit status.
app_wait_exit() {
    local end=$((SECONDS + $1))
    while app_running; do
        [ "$SECONDS" -lt "$end" ] || fail "program still running $1 s after it was told to quit"
        sleep 0.2
    done
    APP_STATUS=0
    wait "$APP_PID" || APP_STATUS=$?
    APP_PID=""
}

# quit_with KEY: presses the quit key and expects exit status 0.
quit_with() {
    press "$1"
    app_wait_exit 20
    [ "$APP_STATUS" -eq 0 ] || fail "'$1' ended the program with status $APP_STATUS, not 0"
}

# expect_still BASE WHAT: for a still scene only. Turns the view and back
# with real drags, which proves that all input sent before has been handled
# and drawn, then requires the frame to match BASE again.
expect_still() {
    drag 300 200 25 0
    wait_changed "$1" turn 20
    drag 325 200 -25 0
    wait_for "$2" 20 shot_matches "$1" still
}

# wait_drawn NAME REGION "MEAN SD": waits for a frame whose REGION has that
# grey level and standard deviation; FRAME is that screenshot.
FRAME=""
region_is() {
    poll_shot "$1"
    [ "$(region_stats "$LAST" "$2")" = "$3" ]
}
wait_drawn() {
    wait_for "a first frame with grey '$3' in $2" 30 region_is "$1" "$2" "$3"
    FRAME=$LAST
}

# expect_stdout TEXT WHEN: the program's standard output so far is exactly
# TEXT (printf format).
expect_stdout() {
    printf "$1" >"$E2E_DIR/expected_stdout.txt"
    cmp -s "$E2E_DIR/stdout.txt" "$E2E_DIR/expected_stdout.txt" ||
        fail "stdout $2 is not exactly '$1'; it is: $(if [ -s "$E2E_DIR/stdout.txt" ]; then od -c "$E2E_DIR/stdout.txt" | head -n5; else echo '(nothing)'; fi)"
}

# All that gaitlab writes: the frame timer's start-up line and an empty line.
LAB_TIMER_LINE='Initializing Timer - CLOCKS_PER_SEC = 1000\n\n'

# mask FILE KIND ARGS...: a black image, white where the pixel is of KIND,
# then ARGS. Kinds: rg, red exceeds green by more than 38 of 255 (lit dark
# red (0.5,0,0) does, the greys and olive do not); gb, green exceeds blue
# as much (lit olive (0.5,0.5,0) does, red and the greys do not); grey:V,
# exactly (V,V,V).
mask() {
    local file=$1 kind=$2
    shift 2
    case $kind in
        rg) convert "$file" -separate -delete 2 -compose minus_src -composite -threshold 15% "$@" ;;
        gb) convert "$file" -separate -delete 0 -compose minus_src -composite -threshold 15% "$@" ;;
        grey:*)
            local c="rgb(${kind#grey:},${kind#grey:},${kind#grey:})"
            convert "$file" -fill black +opaque "$c" -fill white -opaque "$c" -colorspace Gray "$@" ;;
        *) fail "unknown mask kind $kind" ;;
    esac
}

# profile FILE KIND rows|cols: where the KIND pixels are, as "COUNT MEAN
# FIRST LAST": how many, their mean row (or column), and the first and last
# row (or column) holding any; "0 -1 -1 -1" when there are none.
profile() {
    local size=1x480 len=640 cols=0
    if [ "$3" = cols ]; then size=640x1 len=480 cols=1; fi
    mask "$1" "$2" -scale "$size!" -depth 16 txt:- |
        awk -F'[,:() ]+' -v len="$len" -v cols="$cols" '
            NR > 1 { i = cols ? $1 : $2; n = $4 / 65535 * len
                     if (n >= 0.5) { if (first == "") first = i; last = i }
                     sum += n; moment += n * i }
            END { if (sum < 0.5) print 0, -1, -1, -1
                  else printf "%d %d %d %d\n", sum + 0.5, moment / sum, first, last }'
}

# blobs FILE KIND: the separate patches of KIND pixels covering at least 40
# pixels, one "WxH+X+Y AREA" per line.
blobs() {
    mask "$1" "$2" -define connected-components:verbose=true \
        -define connected-components:area-threshold=40 -connected-components 8 null: |
        awk '$NF == "gray(255)" { print $2, $4 }'
}

# burst NAME SECONDS XDOTOOL-ARGS...: screenshots NAME-001, NAME-002, ...
# taken back to back from just before xdotool runs the given input (e.g.
# key h) until SECONDS after it, for scenes that change faster than a
# polling loop can look. One import at a time: grabbing faster starves the
# program's own drawing and so slows the simulation being watched.
burst() {
    local name=$1 secs=$2
    shift 2
    require_alive "before $*"
    xdotool windowfocus --sync "$WIN"
    local stop=$E2E_DIR/$name.stop
    rm -f "$stop"
    (
        i=0
        while [ ! -e "$stop" ]; do
            i=$((i + 1))
            import -silent -window "$WIN" "$E2E_DIR/$(printf '%s-%03d' "$name" "$i").png" 2>>"$E2E_DIR/import.log" || exit 1
        done
    ) &
    local capture=$!
    sleep 0.2
    xdotool "$@"
    sleep "$secs"
    touch "$stop"
    wait "$capture" || fail "screenshots of the burst $name failed"
}

# sanitized_app_start PROGRAM [ARGS...]: starts a sanitizer build with leak checking at
# exit. Mesa's driver is unloaded before the leak check runs, which would
# leave its allocations nameless and impossible to suppress; preloading pins
# it.
sanitized_app_start() {
    local libglx driver
    libglx=$(ldd "$1" | awk '$1 ~ /^libGLX\.so/ { print $3 }')
    driver=$(dirname "$(readlink -f "$libglx")")/dri/swrast_dri.so
    [ -f "$driver" ] || fail "Mesa's software driver not found at $driver"
    ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
    LSAN_OPTIONS=suppressions=$E2E_SOURCE/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LD_PRELOAD=$driver \
        app_start "$@"
}

# expect_clean_exit: after app_wait_exit, no leak or undefined behaviour was
# reported and the program ended with status 0.
expect_clean_exit() {
    grep -q 'LeakSanitizer' "$E2E_DIR/stderr.txt" &&
        fail "LeakSanitizer reported leaks: $(grep SUMMARY "$E2E_DIR/stderr.txt")"
    grep -q 'runtime error' "$E2E_DIR/stderr.txt" &&
        fail "UndefinedBehaviorSanitizer reported an error (see stderr.txt)"
    [ "$APP_STATUS" -eq 0 ] || fail "q ended the program with status $APP_STATUS, not 0"
}
