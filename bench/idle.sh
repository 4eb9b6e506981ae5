#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of the window while nothing happens: each program given is started
# on a data folder of its own (RECORDS generated messages) under Xvfb and
# openbox, its window shown, then left alone for SECONDS (default 60). Prints
# the CPU time it used (user and system, from /proc/PID/stat) and how often
# its threads woke (voluntary and involuntary context switches of every
# thread, /proc/PID/task/*/status). The programs run one after another, on
# one display. Needs Xvfb, openbox and xdotool.
#   bench/idle.sh [--seconds N] [--records N] PROGRAM...
set -euo pipefail

seconds=60
records=1000
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --records) records=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[[ $# -gt 0 ]] || { echo "usage: $0 [--seconds N] [--records N] PROGRAM..." >&2; exit 2; }
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
gen="$(dirname "$0")/../build/bench/quillday_genmessages"
[[ -x $gen ]] || { echo "missing $gen: build first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
until [[ -s $work/display ]]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
HOME="$work" openbox --sm-disable --startup "touch $work/openbox-ready" >/dev/null 2>&1 &
pids+=($!)
until [[ -e $work/openbox-ready ]]; do sleep 0.1; done
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"
ticks=$(getconf CLK_TCK)

switches() { # "TID COUNT" for every thread of process $1
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/ctxt_switches/ { n += $2 } END { print tid, n }' "$task/status" 2>/dev/null || true
    done
}
woken() { # the switches of every thread from the first sample ($1) to the second ($2); a thread that
          # ended between them counts for nothing, one that began counts whole
    awk 'NR == FNR { before[$1] = $2; next } { n += $2 - (($1 in before) ? before[$1] : 0) } END { print n + 0 }' \
        <(echo "$1") <(echo "$2")
}
cputicks() { # user + system of process $1
    awk '{ print $14 + $15 }' /proc/"$1"/stat
}

echo "== idle window, ${seconds} s, $records messages, $(nproc) cores"
printf '%-50s %12s %12s %14s\n' program "cpu ms" wakeups "wakeups/s"
n=0
for program; do
    n=$((n + 1))
    data="$work/data$n"
    mkdir -p "$data"
    "$gen" "$records" "$(date +%F)" "$data/QDMFile.Txt" "$work/rules$n.rem" --quiet >/dev/null
    QUILLDAY_DATA_DIR="$data" "$program" >/dev/null 2>&1 &
    pid=$!
    pids+=($pid)
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.1; done
    # Settled: the first paint, the fonts and the first clock ticks are done.
    sleep 5
    cpu0=$(cputicks "$pid") sw0=$(switches "$pid")
    sleep "$seconds"
    cpu1=$(cputicks "$pid") sw1=$(switches "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    wakeups=$(woken "$sw0" "$sw1")
    printf '%-50s %12d %12d %14.2f\n' "$program" $(((cpu1 - cpu0) * 1000 / ticks)) "$wakeups" \
        "$(echo "$wakeups / $seconds" | bc -l)"
done
