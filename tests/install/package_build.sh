#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package of the build once for the checks that read it
# (package_check, lintian_check): cpack first brings the whole build folder
# up to date, one target after another, which on a loaded machine takes
# longer than the checks themselves.
#   package_build.sh CPACK BUILD_DIR VERSION OUT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

cpack=${1:?usage: package_build.sh CPACK BUILD_DIR VERSION OUT}
build=${2:?}
version=${3:?}
out=${4:?}
need_tools dpkg-shlibdeps dpkg

# A package left from an earlier run is never taken for this one.
rm -rf "$out"
mkdir -p "$out"
build_package "$cpack" "$build" "$version" "$out/deb"
echo "made $deb"
