#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the file readers and conversions for a set time per target.
#   bench/fuzz.sh BUILD [SECONDS] [--keep] [TARGET...]
# Builds the targets with clang and the sanitizers into BUILD/fuzz (the same
# build the fuzz_replay test uses) and runs them side by side, each on a copy
# of its kept corpus in BUILD/fuzz-run/<target>. New inputs and crash inputs
# stay there; with --keep, the new inputs that add coverage are merged into
# tests/fuzz/corpus/<target> and crash inputs copied to tests/fuzz/crashes/<target>.
# FUZZ_PARALLEL limits how many targets run at once (default: the core count).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: bench/fuzz.sh BUILD [SECONDS] [--keep] [TARGET...]}
shift
seconds=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
keep=0
if [ "${1:-}" = --keep ]; then keep=1; shift; fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_textfile fuzz_getfield fuzz_integer fuzz_datetext fuzz_messages fuzz_prefs fuzz_schemes fuzz_jotter)
fi

bin=$build/fuzz
"$root/tests/fuzz/build.sh" "$bin" "${targets[@]}" || exit $?

run=$build/fuzz-run
parallel=${FUZZ_PARALLEL:-$(nproc)}
# The targets write and read their files on every input: on a RAM disk when
# there is one.
scratch=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$scratch"' EXIT

fuzz_one() {
  local t=$1 dir=$run/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/crashes" "$scratch/$t"
  cp -r "$root/tests/fuzz/corpus/$t/." "$dir/corpus/" 2>/dev/null
  TMPDIR=$scratch/$t "$bin/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/" "$dir/corpus" >"$dir/log" 2>&1
}

echo "Fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time..."
running=0
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  running=$((running + 1))
  if ((running >= parallel)); then wait -n; running=$((running - 1)); fi
done
wait

stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }
printf '\n%-16s %12s %10s %8s\n' target runs runs/s crashes
found=()
for t in "${targets[@]}"; do
  dir=$run/$t
  runs=$(stat number_of_executed_units "$dir/log")
  rate=$(stat average_exec_per_sec "$dir/log")
  crashes=$(find "$dir/crashes" -type f | wc -l)
  printf '%-16s %12s %10s %8s\n' "$t" "${runs:-?}" "${rate:-?}" "$crashes"
  while IFS= read -r f; do found+=("$t: $f"); done < <(find "$dir/crashes" -type f)
done

if ((${#found[@]})); then
  echo
  echo "Crash inputs (the log of each run is $run/<target>/log):"
  printf '  %s\n' "${found[@]}"
fi

if ((keep)); then
  for t in "${targets[@]}"; do
    dir=$run/$t
    TMPDIR=$scratch/$t "$bin/$t" -merge=1 "$root/tests/fuzz/corpus/$t" "$dir/corpus" >"$dir/merge.log" 2>&1 \
      || echo "$t: merge failed, see $dir/merge.log" >&2
    if [ -n "$(find "$dir/crashes" -type f)" ]; then
      mkdir -p "$root/tests/fuzz/crashes/$t"
      cp "$dir/crashes/"* "$root/tests/fuzz/crashes/$t/"
    fi
  done
  echo "Kept: new inputs merged into tests/fuzz/corpus, crash inputs copied to tests/fuzz/crashes."
fi
((${#found[@]} == 0))
