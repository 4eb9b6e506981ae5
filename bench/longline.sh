#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A message file of one long line, whole process: `quillday --list DATE` and
# the login start `quillday /QNM` on a file that is a single record of 5, 10
# and 20 MB (nothing due), beside a file of the same size in normal lines.
# Reading must cost the same whatever the file's shape. Needs nothing beyond
# the build.
#   bench/longline.sh [BUILD_DIR] [RUNS]
set -euo pipefail

source "$(dirname "$0")/common.sh"
runs=${2:-5}
date=$(date +%F)
# The login start decides with the files alone: the other three exist, empty.
: >"$work/data/QDPFile.Txt"
: >"$work/data/QDJFile.Txt"
: >"$work/data/QDSFile.Txt"

# The median wall time of RUNS runs of a command, in seconds.
median() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        times+=("$(awk "BEGIN { print $end - $start }")")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# One record of SIZE bytes (a one-off date long past, byte 135, the text),
# or SIZE bytes of such records of some fifty bytes each.
write_file() {
    local size=$1 shape=$2
    python3 - "$work/data/QDMFile.Txt" "$size" "$shape" <<'PY'
import sys
path, size, shape = sys.argv[1], int(sys.argv[2]), sys.argv[3]
head = b"N01/01/2000\x87"
if shape == "one line":
    data = head + b"x" * (size - len(head) - 2) + b"\r\n"
else:
    line = head + b"x" * 36 + b"\r\n"
    data = line * (size // len(line))
open(path, "wb").write(data)
PY
}

echo "== median of $runs runs, $(nproc) cores"
printf '%-12s %-12s %12s %12s\n' "size" "shape" "--list" "/QNM"
for mb in 5 10 20; do
    for shape in "one line" "lines"; do
        write_file $((mb * 1000 * 1000)) "$shape"
        if ! "$quillday" /QNM </dev/null; then
            echo "quillday /QNM did not quit at once: the file is not read as it should be" >&2
            exit 1
        fi
        list=$(median "$quillday" --list "$date")
        qnm=$(median "$quillday" /QNM)
        printf '%-12s %-12s %11.3fs %11.3fs\n' "$mb MB" "$shape" "$list" "$qnm"
    done
done
