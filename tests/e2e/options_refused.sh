#!/usr/bin/env bash
# Bad values of the crowd options: one line on standard error naming the
# option, exit status 2, no window and nothing on standard output; --help
# lists the options. Takes the program's path; needs no display.
set -euo pipefail
program=$1
name=$(basename "$program")
dir=$PWD/options_refused_$name
rm -rf "$dir"
mkdir -p "$dir"
fail() {
    echo "FAIL options_refused ($name): $*"
    exit 1
}

# option and value | the option the message must name
cases=(
    "--space grid|--space"          # not a space
    "--space|--space"               # no value
    "--space HASH|--space"          # names are lower case
    "--threads 0|--threads"         # no thread at all
    "--threads -2|--threads"
    "--threads 100000|--threads"    # absurd
    "--threads 65|--threads"        # one past the cap
    "--threads two|--threads"
    "--threads 2.5|--threads"
    "--step variable|--step"
    "--step|--step"
    "--crowd 3|--crowd"             # no such option
)
for row in "${cases[@]}"; do
    args=${row%%|*}
    option=${row##*|}
    status=0
    # shellcheck disable=SC2086
    DISPLAY= timeout 20 "$program" $args >"$dir/stdout.txt" 2>"$dir/stderr.txt" || status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with status $status, not 2"
    [ ! -s "$dir/stdout.txt" ] || fail "'$args' wrote to standard output: $(head -c 200 "$dir/stdout.txt")"
    lines=$(wc -l <"$dir/stderr.txt")
    [ "$lines" -eq 1 ] || fail "'$args' wrote $lines lines to standard error, not one: $(cat "$dir/stderr.txt")"
    grep -q -- "^$name: .*$option" "$dir/stderr.txt" ||
        fail "'$args' did not name $option after '$name:': $(cat "$dir/stderr.txt")"
done

status=0
DISPLAY= timeout 20 "$program" --help >"$dir/help.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--help ended with status $status"
for option in "--space simple|hash|sap" "--threads N" "--step measured|fixed"; do
    grep -qF -- "$option" "$dir/help.txt" || fail "--help does not list '$option'"
done
grep -q "trajectory differs" "$dir/help.txt" || fail "--help does not say that another space changes the trajectory"
echo "PASS options_refused ($name)"
