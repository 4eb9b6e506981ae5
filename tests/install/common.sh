# Shared by the install checks: the skip code, failing, and the files that
# an install under PREFIX must put there, no more and no fewer.

cannot_run() {
  echo "CANNOT RUN: $*" >&2
  exit 77
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || cannot_run "$t is not installed (scripts/setup.sh installs it)"
  done
}

# expected_files PREFIX APP_ID: one path a line, sorted.
expected_files() {
  local prefix=$1 id=$2 size
  {
    echo "$prefix/bin/quillday"
    echo "$prefix/lib/quillday/libquillday-window.so"
    echo "$prefix/share/applications/$id.desktop"
    echo "$prefix/share/metainfo/$id.metainfo.xml"
    echo "$prefix/share/man/man1/quillday.1"
    echo "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
    for size in 48 64 128 256; do
      echo "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
  } | LC_ALL=C sort
}

# compare_lists WHAT EXPECTED ACTUAL: fails with the difference.
compare_lists() {
  local what=$1 diff
  if ! diff=$(diff <(echo "$2") <(echo "$3")); then
    fail "$what differs from what is expected (< expected, > found):"$'\n'"$diff"
  fi
}

finish() {
  if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
