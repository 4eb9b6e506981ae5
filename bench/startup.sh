#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process start-up: `quillday /QNM` on a day with nothing due, side by
# side with `remind -q -r FILE DATE` on the same rules, and the peak memory of
# quillday. Needs hyperfine and remind (apt-get install hyperfine remind);
# the test run does not.
#   bench/startup.sh [BUILD_DIR] [RECORDS]
set -euo pipefail

source "$(dirname "$0")/common.sh"
need hyperfine remind /usr/bin/time
# /QNM looks at today: the quiet file has nothing due today.
date=$(date +%F)
"$gen" "$records" "$date" "$work/data/QDMFile.Txt" "$work/rules.rem" --quiet

run_quillday="$quillday /QNM"

# The first run creates the files the generator does not write (it needs a
# window for that); from then on every run must end by /QNM with nothing
# due, without a display, or the figures mean nothing.
QT_QPA_PLATFORM=offscreen $run_quillday </dev/null >/dev/null 2>&1
if ! $run_quillday </dev/null; then
    echo "quillday /QNM did not quit at once without a display: something is due on $date, or a file is wrong" >&2
    exit 1
fi
[[ $(remind -q -r "$work/rules.rem" "$date" 2>&1) == *"No reminders"* ]] ||
    echo "note: remind lists reminders for $date" >&2

echo "== $records records, $(nproc) cores"
# -N: no shell in between, so neither figure carries a shell's start-up.
hyperfine --warmup 3 --min-runs 30 -N --export-json "$work/startup.json" \
    -n "quillday /QNM" "$run_quillday" \
    -n "remind -q -r" "remind -q -r $work/rules.rem $date"

python3 - "$work/startup.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
q, m = r["quillday /QNM"]["median"], r["remind -q -r"]["median"]
print(f"median: quillday /QNM {q*1000:.1f} ms, remind {m*1000:.1f} ms, ratio {q/m:.2f} (goal <= 0.25)")
PY

peak=$(/usr/bin/time -v $run_quillday 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
echo "peak memory of quillday /QNM: $peak KiB ($((peak / 1024)) MiB, goal <= 15 MiB)"

# The login start that sends a notification in the window's place, against
# the same quiet quit: bench/notify.sh, where its bus and service can run.
if command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import dbusmock' 2>/dev/null; then
    "$(dirname "$0")/notify.sh" "$build" "$records"
else
    echo "note: no dbus-daemon or python3-dbusmock: the login start's notification is not measured" >&2
fi
