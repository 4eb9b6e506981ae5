#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB on the build (package_build.sh, in OUT): the package holds exactly the installed files
# under /usr, owned by root, with a stripped program, and no maintainer
# scripts; it depends on the libraries the program and its windows link
# (libcups among them) and on the fonts it needs, and recommends
# QUILLDAY_RECOMMENDED_PACKAGES; its maintainer is a name with an address.
#   package_check.sh OUT APP_ID VERSION PACKAGE...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

out=${1:?usage: package_check.sh OUT APP_ID VERSION PACKAGE...}
id=${2:?}
version=${3:?}
shift 3
named=("$@")
need_tools dpkg-deb dpkg-shlibdeps dpkg file

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
built_package "$out" "$version"
arch=$(dpkg --print-architecture)

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillday ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
grep -qE '^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)" ||
  fail "Maintainer is not of the form 'Name <address>': '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
# The project has no homepage yet: no address that does not exist.
[ -z "$(field Homepage)" ] || fail "Homepage names '$(field Homepage)'"

# Each dependency by name, the library ones with the version shlibdeps found.
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | LC_ALL=C sort)
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libcups2 "${named[@]}"; do
  grep -qx -- "$p" <<<"$names" || fail "Depends lacks $p: $depends"
done
for p in libc6 libqt6core6 libqt6widgets6 libcups2; do
  grep -qE "(^|, )$p \(>= [0-9][^)]*\)" <<<"$depends" || fail "Depends has no version for $p: $depends"
done

# What Quillday works better with, such as the Wayland platform of Qt.
recommends=$(field Recommends)
for p in ${QUILLDAY_RECOMMENDED_PACKAGES:?}; do
  tr ',' '\n' <<<"$recommends" | sed 's/^ *//; s/ .*//' | grep -qx -- "$p" ||
    fail "Recommends lacks $p: '$recommends'"
done

# Nothing to run at install or removal: the loader's cache does not hold the
# private modules, and the menu's and icons' caches follow by triggers.
dpkg-deb --control "$deb" "$tmp/control"
scripts=$(cd "$tmp/control" && ls | grep -vxE 'control|md5sums')
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"

listing=$(dpkg-deb --contents "$deb")
compare_lists "the packaged files" "$(expected_files ./usr "$id")" \
  "$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | LC_ALL=C sort)"
not_root=$(awk '$2 != "root/root"' <<<"$listing")
[ -z "$not_root" ] || fail "not owned by root:"$'\n'"$not_root"

dpkg-deb --extract "$deb" "$tmp/root"
for program in "$tmp/root/usr/bin/quillday" "$tmp/root/usr/$QUILLDAY_MODULE_DIR/libquillday-window.so" \
  "$tmp/root/usr/$QUILLDAY_MODULE_DIR/libquillday-notify.so"; do
  if [ -f "$program" ]; then
    kind=$(file -b "$program")
    grep -q '^ELF .*, stripped' <<<"$kind" || fail "$program is not a stripped ELF file: $kind"
  fi
done

finish
