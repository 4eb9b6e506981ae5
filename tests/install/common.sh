# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the install checks: the skip code, failing, the bound of a wait
# (patience), and the files that an install under PREFIX must put there, no
# more and no fewer.
. "$(dirname "${BASH_SOURCE[0]}")/../support/patience.sh"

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

# expected_files PREFIX APP_ID: one path a line, sorted. The modules' folder
# under the prefix is QUILLDAY_MODULE_DIR (from CMake).
expected_files() {
  local prefix=$1 id=$2 size
  {
    echo "$prefix/bin/quillday"
    echo "$prefix/${QUILLDAY_MODULE_DIR:?}/libquillday-window.so"
    echo "$prefix/${QUILLDAY_MODULE_DIR:?}/libquillday-notify.so"
    echo "$prefix/share/applications/$id.desktop"
    echo "$prefix/share/metainfo/$id.metainfo.xml"
    echo "$prefix/share/man/man1/quillday.1.gz"
    echo "$prefix/share/doc/quillday/copyright"
    echo "$prefix/share/doc/quillday/changelog.gz"
    echo "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
    for size in 48 64 128 256; do
      echo "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
  } | LC_ALL=C sort
}

# build_package CPACK BUILD_DIR VERSION OUT: makes the Debian package of the
# build in the folder OUT (never in the build folder) and sets deb to its
# path; a failure ends the check.
build_package() {
  local cpack=$1 build=$2 version=$3 out=$4
  if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1; then
    cat "$out.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
  fi
  deb=$out/quillday_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { ls -R "$out" >&2; echo "FAIL: no $deb" >&2; exit 1; }
}

# built_package OUT VERSION: sets deb to the package that package_build.sh
# made in OUT; a missing one ends the check.
built_package() {
  deb=$1/deb/quillday_${2}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { echo "FAIL: no $deb (the test package_build makes it)" >&2; exit 1; }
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
