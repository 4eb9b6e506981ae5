#!/usr/bin/env bash
# Whole-process start-up: `quillday /QNM` on a day with nothing due, side by
# side with `remind -q -r FILE DATE` on the same rules, and the peak memory of
# quillday. Needs hyperfine and remind (apt-get install hyperfine remind);
# the test run does not.
#   bench/startup.sh [BUILD_DIR] [RECORDS]
set -euo pipefail

build=${1:-$(dirname "$0")/../build}
records=${2:-65535}
# /QNM looks at today: the quiet file has nothing due today.
date=$(date +%F)

quillday="$build/src/app/quillday"
gen="$build/bench/quillday_genmessages"
for tool in "$quillday" "$gen"; do
    [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 1; }
done
for tool in hyperfine remind /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
"$gen" "$records" "$date" "$work/data/QDMFile.Txt" "$work/rules.rem" --quiet

export QT_QPA_PLATFORM=offscreen
export QUILLDAY_DATA_DIR="$work/data"
export LC_ALL=C.UTF-8    # numeric dd/MM/yyyy dates, English names, as generated

run_quillday="$quillday /QNM"

# The run must end by /QNM (nothing due), or the figures mean nothing.
$run_quillday </dev/null &
pid=$!
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "quillday did not quit with /QNM: something is due on $date" >&2
    exit 1
fi
wait "$pid" || true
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
print(f"median: quillday /QNM {q*1000:.1f} ms, remind {m*1000:.1f} ms, ratio {q/m:.2f} (goal <= 0.60)")
PY

peak=$(/usr/bin/time -v $run_quillday 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
echo "peak memory of quillday /QNM: $peak KiB ($((peak / 1024)) MiB, goal <= 60 MiB)"
