#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# khal, a calendar program, reading Quillday's export: `khal import` of an
# export of RECORDS messages (default 1,000) into an empty calendar, the size
# of khal's database after it (goals: under 2 s, under 5 MB), and a month of
# `khal list`. Needs khal (apt-get install khal); the test run does not.
# QUILLDAY_PROGRAM=PATH exports with another build of the program.
#   bench/khal.sh [BUILD_DIR] [RECORDS]
set -euo pipefail

set -- "${1:-$(dirname "$0")/../build}" "${2:-1000}"
source "$(dirname "$0")/common.sh"
need khal
quillday=${QUILLDAY_PROGRAM:-$quillday}
date=$(date +%F)
"$gen" "$records" "$date" "$work/data/QDMFile.Txt" "$work/rules.rem" >/dev/null
"$quillday" --export-ics "$work/quillday.ics" 2>/dev/null || true

mkdir -p "$work/calendar"
cat > "$work/khal.conf" <<CONF
[calendars]
[[quillday]]
path = $work/calendar
type = calendar
[locale]
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
timeformat = %H:%M
default_timezone = UTC
local_timezone = UTC
CONF
export XDG_DATA_HOME="$work/share" XDG_CACHE_HOME="$work/cache" TZ=UTC

seconds() { python3 -c 'import sys, time; print(f"{time.monotonic():.3f}")'; }
echo "== $records records: $(grep -c '^BEGIN:VEVENT' "$work/quillday.ics") events, $(grep -c '^RRULE' "$work/quillday.ics") repeating, from $("$quillday" --version)"
start=$(seconds)
# A run of the old year-1 export can take very long: it is cut off.
timeout "${KHAL_TIMEOUT:-900}" khal -c "$work/khal.conf" import --batch -a quillday "$work/quillday.ics"
imported=$(seconds)
khal -c "$work/khal.conf" list --format "{start-date} {title}" "$date" 30d > "$work/list.txt"
listed=$(seconds)
db=$(stat -c %s "$work/share/khal/khal.db")
python3 - "$start" "$imported" "$listed" "$db" "$(grep -c . "$work/list.txt")" <<'PY'
import sys
start, imported, listed, db, lines = (float(x) for x in sys.argv[1:])
print(f"khal import {imported - start:.2f} s (goal < 2 s), database {db / 1e6:.2f} MB (goal < 5 MB)")
print(f"khal list of 30 days {listed - imported:.2f} s, {int(lines)} lines")
PY
