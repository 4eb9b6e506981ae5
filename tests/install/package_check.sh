#!/usr/bin/env bash
# cpack -G DEB on the build: the package holds exactly the installed files
# under /usr, owned by root, with a stripped program, and depends on the
# libraries the program links, on the fonts it needs and on the libraries it
# loads only when needed (libcups).
#   package_check.sh CPACK BUILD_DIR APP_ID VERSION PACKAGE...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

cpack=${1:?usage: package_check.sh CPACK BUILD_DIR APP_ID VERSION PACKAGE...}
build=${2:?}
id=${3:?}
version=${4:?}
shift 4
named=("$@")
need_tools dpkg-deb dpkg-shlibdeps dpkg file

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The package is made in a folder of its own, not in the build folder.
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$tmp/out/quillday_${version}_$arch.deb
[ -f "$deb" ] || { ls -R "$tmp/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillday ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Each dependency by name, the library ones with the version shlibdeps found.
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | LC_ALL=C sort)
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 "${named[@]}"; do
  grep -qx -- "$p" <<<"$names" || fail "Depends lacks $p: $depends"
done
for p in libc6 libqt6core6 libqt6widgets6; do
  grep -qE "(^|, )$p \(>= [0-9][^)]*\)" <<<"$depends" || fail "Depends has no version for $p: $depends"
done

listing=$(dpkg-deb --contents "$deb")
compare_lists "the packaged files" "$(expected_files ./usr "$id")" \
  "$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | LC_ALL=C sort)"
not_root=$(awk '$2 != "root/root"' <<<"$listing")
[ -z "$not_root" ] || fail "not owned by root:"$'\n'"$not_root"

dpkg-deb --extract "$deb" "$tmp/root"
for program in "$tmp/root/usr/bin/quillday" "$tmp/root/usr/lib/quillday/libquillday-window.so"; do
  if [ -f "$program" ]; then
    kind=$(file -b "$program")
    grep -q '^ELF .*, stripped' <<<"$kind" || fail "$program is not a stripped ELF file: $kind"
  fi
done

finish
