#!/usr/bin/env bash
# gaitbench with crowd options (the arguments after its path): space puts a
# red figure on its spot, b drops a box, the program writes nothing, and q
# ends it with status 0.
. "$(dirname "$0")/lib.sh"
e2e_begin "$(e2e_name bench_options "${@:2}")"
x_start
app_start "$@"
find_window
wait_drawn slab 400x100+120+370 "100 0"

burst figures 2 key space sleep 0.3 key b
seen=0
for shot_file in "$E2E_DIR"/figures-*.png; do
    if [ "$(profile "$shot_file" rg rows | cut -d' ' -f1)" -ge 300 ]; then seen=1; break; fi
done
[ "$seen" -eq 1 ] || fail "no red figure in any screenshot after space"

expect_stdout "" "with ${*:2}"
quit_with q
pass
