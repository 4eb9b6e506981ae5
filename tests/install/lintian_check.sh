#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian, Debian's own check of a package, on what cpack -G DEB makes of the
# build (package_build.sh, in OUT): no error and no warning. Its notes and
# hints are shown, not failed.
#   lintian_check.sh OUT VERSION
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

out=${1:?usage: lintian_check.sh OUT VERSION}
version=${2:?}
need_tools lintian dpkg-deb dpkg file

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
built_package "$out" "$version"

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
