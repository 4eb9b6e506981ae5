#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang, AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer into BUILD_DIR:  tests/fuzz/build.sh BUILD_DIR [TARGET...]
# Exits 77 with "CANNOT RUN: ..." on stderr when clang or its fuzzer runtime
# is missing, so that a caller never takes a build that did not happen for a pass.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: build.sh BUILD_DIR [TARGET...]}
shift
targets=$(IFS=';'; echo "$*")

cxx=${FUZZ_CXX:-}
if [ -z "$cxx" ]; then
  for c in clang++ clang++-14; do
    if command -v "$c" >/dev/null; then cxx=$(command -v "$c"); break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "CANNOT RUN: clang++ is not installed (scripts/setup.sh installs it)" >&2
  exit 77
fi
# The compiler itself must be able to make a fuzzer with the sanitizers.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>"$probe/err"; then
  echo "CANNOT RUN: $cxx cannot link a libFuzzer program with the sanitizers (is libclang-rt-dev installed?):" >&2
  head -5 "$probe/err" >&2
  exit 77
fi

mkdir -p "$build"
jobs=${FUZZ_JOBS:-$(nproc)}
cmake -S "$here/project" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Fuzz \
  -DFUZZ_TARGETS="$targets" ${Qt6_DIR:+-DQt6_DIR="$Qt6_DIR"} >"$build/build.log" 2>&1 \
  || { cat "$build/build.log" >&2; exit 1; }
cmake --build "$build" -j"$jobs" >>"$build/build.log" 2>&1 || { tail -40 "$build/build.log" >&2; exit 1; }
