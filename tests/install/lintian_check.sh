#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian, Debian's own check of a package, on what cpack -G DEB makes of the
# build: no error and no warning. Its notes and hints are shown, not failed.
#   lintian_check.sh CPACK BUILD_DIR VERSION
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

cpack=${1:?usage: lintian_check.sh CPACK BUILD_DIR VERSION}
build=${2:?}
version=${3:?}
need_tools lintian dpkg-deb dpkg-shlibdeps dpkg file

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build_package "$cpack" "$build" "$version" "$tmp/out"

# lintian says on standard error that it prefers not to run as root; that is
# all it writes there when nothing goes wrong.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
  >"$tmp/lintian.out" 2>"$tmp/lintian.err"
status=$?
cat "$tmp/lintian.out"
if ((status)); then
  cat "$tmp/lintian.err" >&2
  fail "lintian found errors or warnings (exit $status)"
fi
finish
