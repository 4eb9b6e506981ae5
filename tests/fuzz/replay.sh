#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (tests/fuzz/build.sh) into BUILD_DIR and runs every
# kept input once: corpus/<target>/* and crashes/<target>/*. Fails when any
# input crashes or trips a check; exits 77 ("CANNOT RUN") when clang or the
# fuzzer runtime is missing.   tests/fuzz/replay.sh BUILD_DIR
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/patience.sh"
build=${1:?usage: replay.sh BUILD_DIR}
targets=(fuzz_textfile fuzz_getfield fuzz_integer fuzz_datetext fuzz_messages fuzz_prefs fuzz_schemes fuzz_jotter)

"$here/build.sh" "$build" "${targets[@]}"
rc=$?
if [ $rc -ne 0 ]; then exit $rc; fi

# The targets write their files under TMPDIR; keep them out of the way.
export TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT

failed=()
for t in "${targets[@]}"; do
  inputs=()
  for d in "$here/corpus/$t" "$here/crashes/$t"; do
    [ -d "$d" ] || continue
    while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$d" -type f ! -name '.*' -print0 | sort -z)
  done
  if ((${#inputs[@]} == 0)); then
    echo "$t: no kept inputs" >&2
    failed+=("$t")
    continue
  fi
  if "$build/$t" -timeout="$(patience 60)" "${inputs[@]}" >"$TMPDIR/$t.log" 2>&1; then
    echo "$t: ${#inputs[@]} inputs passed"
  else
    echo "$t: FAILED" >&2
    grep -v '^Running: \|^Executed ' "$TMPDIR/$t.log" | tail -40 >&2
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "failing targets: ${failed[*]}" >&2
  exit 1
fi
