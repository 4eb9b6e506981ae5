#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell's commands at RECORDS messages, whole process, side by side with
# remind on the same rules: `quillday --list DATE` against
# `remind -q -r FILE DATE`, `quillday --upcoming 30` against remind's month
# calendar `remind -q -r -s FILE`, and `quillday --export-ics`; then
# `quillday --find TEXT` and `quillday --add RULE TEXT` against
# `quillday --list DATE` on the same file (goal: within 2 x its time). Needs
# hyperfine and remind (apt-get install hyperfine remind); the test run does not.
#   bench/shell.sh [BUILD_DIR] [RECORDS]
set -euo pipefail

source "$(dirname "$0")/common.sh"
need hyperfine remind
date=$(date +%F)   # remind -s lists the current month
"$gen" "$records" "$date" "$work/data/QDMFile.Txt" "$work/rules.rem"

# Both must list the same day's messages, or the figures mean nothing.
ours=$("$quillday" --list "$date" | wc -l)
# remind prints a heading line, then each message after a blank line.
theirs=$(($(remind -q -r "$work/rules.rem" "$date" | grep -c .) - 1))
echo "== $records records, $(nproc) cores; due on $date: quillday $ours, remind $theirs"

hyperfine --warmup 3 --min-runs 30 -N --export-json "$work/shell.json" \
    -n "quillday --list" "$quillday --list $date" \
    -n "remind -q -r" "remind -q -r $work/rules.rem $date" \
    -n "quillday --upcoming 30" "$quillday --upcoming 30" \
    -n "remind -q -r -s" "remind -q -r -s $work/rules.rem" \
    -n "quillday --export-ics" "$quillday --export-ics $work/out.ics"

python3 - "$work/shell.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
def ratio(a, b, goal):
    print(f"median: {a} {r[a]*1000:.1f} ms, {b} {r[b]*1000:.1f} ms, ratio {r[a]/r[b]:.2f} (goal <= {goal})")
ratio("quillday --list", "remind -q -r", 0.25)
ratio("quillday --upcoming 30", "remind -q -r -s", 0.5)
print(f"median: quillday --export-ics {r['quillday --export-ics']*1000:.1f} ms (goal < 1000 ms)")
PY

# --find and --add against --list. --add needs room for one more: the file
# holds one record fewer, and each run starts from it again (the copy is
# not timed), so the add makes it RECORDS long.
head -c "$(grep -abo $'\r\n' "$work/data/QDMFile.Txt" | tail -2 | head -1 | cut -d: -f1)" "$work/data/QDMFile.Txt" \
    > "$work/base.txt"
printf '\r\n' >> "$work/base.txt"
cp "$work/base.txt" "$work/data/QDMFile.Txt"
found=$("$quillday" --find dentist | wc -l)
echo "== $(($(grep -c $'\r' "$work/base.txt") + 1)) records after the add; --find dentist: $found messages"
# -i: --find of a text that no message holds ends with 1.
hyperfine --warmup 3 --min-runs 30 -N -i --export-json "$work/find.json" \
    --prepare "cp $work/base.txt $work/data/QDMFile.Txt" \
    -n "quillday --list" "$quillday --list $date" \
    -n "quillday --find" "$quillday --find dentist" \
    -n "quillday --find, none" "$quillday --find no-such-text" \
    -n "quillday --add" "$quillday --add tomorrow Dentist"

python3 - "$work/find.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for c in ("quillday --find", "quillday --find, none", "quillday --add"):
    print(f"median: {c} {r[c]*1000:.1f} ms, quillday --list {r['quillday --list']*1000:.1f} ms, "
          f"ratio {r[c]/r['quillday --list']:.2f} (goal <= 2)")
PY
