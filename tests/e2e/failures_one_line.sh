#!/usr/bin/env bash
# Every program ends each failure in its documented status and one line on
# standard error that begins with its name: a file it cannot read, and the
# system refusing it a thread or memory, which once aborted gaitbench and
# gaitnet. Takes the paths of gaitlab, gaitbench, gaitnet and gaitevolve;
# needs no display (each failure comes before any window).
set -euo pipefail
declare -A path=([gaitlab]=$1 [gaitbench]=$2 [gaitnet]=$3 [gaitevolve]=$4)
dir=$PWD/failures_one_line
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
fail() {
    echo "FAIL failures_one_line: $*"
    exit 1
}

# What each row runs under (ulimit's units are KiB). No thread: the stack a
# thread would take by default (the stack limit) is larger than the address
# space may grow. Little memory: room to start, not for the 64 MiB of a
# network of 16 million weights.
declare -A limits=(
    [none]=""
    [threads]="ulimit -s 8388608 && ulimit -v 4194304"
    [memory]="ulimit -v 65536"
)

# program | limits | arguments | status | standard error
cases=(
    "gaitlab|none|--net missing.net|2|gaitlab: cannot open missing.net: No such file or directory"
    "gaitlab|threads|--threads 2|1|gaitlab: the engine could not start its step threads"
    "gaitlab|threads|--step fixed|1|gaitlab: Resource temporarily unavailable"
    "gaitbench|threads|--threads 2|1|gaitbench: the engine could not start its step threads"
    "gaitbench|threads|--step fixed|1|gaitbench: Resource temporarily unavailable"
    "gaitnet|none|show missing.net|2|gaitnet: cannot open missing.net: No such file or directory"
    "gaitnet|memory|new --inputs 4000 --hidden 1,4000 --outputs 1|2|gaitnet: out of memory"
    "gaitevolve|none|eval missing.net|2|gaitevolve: cannot open missing.net: No such file or directory"
    "gaitevolve|memory|run --out r --algo ga --hidden 4000,4000 --seconds 0.5 --starts 1 --popsize 4 --generations 1 --workers 1|2|gaitevolve: out of memory"
)
for row in "${cases[@]}"; do
    IFS='|' read -r program limit args status line <<<"$row"
    rm -rf r
    ended=0
    # shellcheck disable=SC2086
    (eval "${limits[$limit]:-true}" && DISPLAY= exec timeout 60 "${path[$program]}" $args) \
        >stdout.txt 2>stderr.txt || ended=$?
    [ "$ended" -eq "$status" ] ||
        fail "$program $args ($limit) ended with status $ended, not $status: $(head -c 300 stderr.txt)"
    [ "$(cat stderr.txt)" = "$line" ] ||
        fail "$program $args ($limit) wrote to standard error '$(head -c 300 stderr.txt)', not '$line'"
done
echo "PASS failures_one_line"
