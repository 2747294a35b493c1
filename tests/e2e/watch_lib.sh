# Helpers for the scenarios that watch networks, sourced after lib.sh.

# tiny_run DIR [OPTION...]: a two-generation gaitevolve run into DIR on two
# workers, for a real champion.net and run.json; fails the scenario, with
# the run's last lines, when it does not finish. Needs $GAITEVOLVE.
tiny_run() {
    local dir=$1 log=$1.evolve.txt
    shift
    "$GAITEVOLVE" run --out "$dir" --generations 2 --workers 2 "$@" >"$log" 2>&1 ||
        fail "the tiny run into $(basename "$dir") failed: $(tail -n 3 "$log")"
    [ -s "$dir/champion.net" ] || fail "the tiny run into $(basename "$dir") left no champion.net"
}

# lab_net_file PATH silent|moving: a 9-5-8 network file in the lab's format,
# all weights 0 (under target control the figure holds its built pose) or
# spread over [-0.3, 0.3], so that every output moves and the sound figure
# sways but stands through its episode on the first starts.
lab_net_file() {
    awk -v kind="$2" 'BEGIN {
        printf "0.000000\n9\n1 5 \n8\n"
        for (i = 0; i < 85; i++) printf "%f\n", (kind == "silent" ? 0 : 0.3 * sin(1.3 * i + 0.4))
    }' >"$1"
}

# bench_net_file PATH: a network of the bench's shape (9-10x5-8), which the
# lab's readers refuse.
bench_net_file() {
    awk 'BEGIN {
        printf "0.000000\n9\n5 10 10 10 10 10 \n8\n"
        for (i = 0; i < 570; i++) printf "%f\n", 0.1
    }' >"$1"
}

# wait_still NAME SECONDS: polls until two screenshots in a row match; LAST
# is the second.
shots_match_in_turn() {
    local before=$LAST
    poll_shot "$1"
    [ -n "$before" ] && [ "$(diff_pixels "$before" "$LAST")" -eq 0 ]
}
wait_still() {
    LAST=""
    wait_for "the frame to stay still" "$2" shots_match_in_turn "$1"
}

# same_frame A B: not a pixel differs, as between two shots of a frame that
# is not redrawn with anything new (a paused episode's time would show).
same_frame() {
    [ "$(diff_pixels "$1" "$2")" -eq 0 ]
}

# one_line FILE: the file holds exactly one line.
one_line() {
    [ "$(wc -l <"$1")" -eq 1 ]
}
