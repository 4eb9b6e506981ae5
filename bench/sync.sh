#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One sync of the sync file, as the window runs it after every change and
# `quillday --pull` runs it: the first (the sync file written from nothing)
# and one that finds nothing changed (the whole calendar read back, every
# event compared), on 2,000 and on RECORDS messages, and the peak memory.
# No goal: what a user with a large message file waits for after an edit.
#   bench/sync.sh [BUILD_DIR] [RECORDS]
set -euo pipefail

source "$(dirname "$0")/common.sh"
need hyperfine

echo "== $(nproc) cores"
for n in 2000 "$records"; do
    data=$work/data-$n
    mkdir -p "$data"
    "$gen" "$n" "$(date +%F)" "$data/QDMFile.Txt" "$work/rules-$n.rem" --quiet >/dev/null
    file=$work/sync-$n/quillday.ics
    hyperfine --runs 10 -N --prepare "rm -rf $work/sync-$n" \
        -n "first sync, $n messages" "env QUILLDAY_DATA_DIR=$data $quillday --pull --sync-file $file"
    hyperfine --warmup 1 --runs 10 -N \
        -n "nothing changed, $n messages" "env QUILLDAY_DATA_DIR=$data $quillday --pull --sync-file $file"
    /usr/bin/time -f "peak memory of a sync with nothing changed, $n messages: %M KiB" \
        env QUILLDAY_DATA_DIR="$data" "$quillday" --pull --sync-file "$file" >/dev/null
done
