#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a temporary DESTDIR under a prefix of its own: exactly
# the expected files land there, and the desktop entry, the metainfo and the
# man page pass their validators without a warning; the copyright file and
# the changelog name the licence and this version.
#   install_check.sh CMAKE BUILD_DIR APP_ID VERSION
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

cmake=${1:?usage: install_check.sh CMAKE BUILD_DIR APP_ID VERSION}
build=${2:?}
id=${3:?}
version=${4:?}
need_tools desktop-file-validate appstreamcli mandoc file gzip

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dest=$tmp/root
prefix=/opt/quillday-test
if ! DESTDIR=$dest "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi
root=$dest$prefix

# The prefix and DESTDIR are honoured: nothing else is written under DESTDIR.
compare_lists "the installed files" "$(expected_files "$dest$prefix" "$id")" \
  "$(find "$dest" ! -type d | LC_ALL=C sort)"
unreadable=$(find "$dest" ! -perm -o+r)
[ -z "$unreadable" ] || fail "not readable by everyone: $unreadable"
[ -x "$root/bin/quillday" ] || fail "the program is not executable"

# The installed program finds its windows: a first start with nothing due
# loads them, creates the missing files and ends by /QNM.
data=$tmp/data
mkdir "$data" && : >"$data/QDMFile.Txt"
if ! out=$(QUILLDAY_DATA_DIR=$data QT_QPA_PLATFORM=offscreen timeout "$(patience 60)" "$root/bin/quillday" /QNM 2>&1); then
  fail "the installed program did not start its windows: $out"
fi
[ -f "$data/QDSFile.Txt" ] || fail "the installed program's windows did not run: $out"

# And its notifications: the daily reminder's command runs in their module.
if ! out=$(XDG_CONFIG_HOME=$tmp/config timeout "$(patience 60)" "$root/bin/quillday" --daily status 2>&1) ||
  [ "$out" != "The daily reminder is off." ]; then
  fail "the installed program did not run its notifications' module: $out"
fi

desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml
man=$root/share/man/man1/quillday.1.gz
doc=$root/share/doc/quillday

if [ -f "$desktop" ]; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/bin/$exec_name" ] || fail "the desktop entry starts '$exec_name', which is not the installed program"
fi

if [ -f "$metainfo" ]; then
  # Exit code 0 still allows warnings and infos (an unknown tag such as the
  # <developer> that 0.16 does not know is only an info): none may be printed.
  # Pedantic hints (the capitals of the id) pass. Nothing in it needs the
  # network: the check that may use it passes as well as the one that may not.
  for check in "validate --no-net $metainfo" "validate $metainfo" "validate-tree --no-net $root"; do
    out=$(appstreamcli $check 2>&1) || fail "appstreamcli $check failed:"$'\n'"$out"
    if grep -E '^ *[EWI]:' <<<"$out" >/dev/null; then fail "appstreamcli $check:"$'\n'"$out"; fi
  done
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
    fail "the metainfo does not name the licence GPL-3.0-or-later"
  if addresses=$(grep -Eo '[a-z]+://[^<"]*' "$metainfo"); then
    fail "the metainfo names addresses that do not exist yet: $addresses"
  fi
fi

if [ -f "$man" ]; then
  out=$(mandoc -T lint -W all "$man" 2>&1) || fail "mandoc -T lint failed"
  [ -z "$out" ] || fail "mandoc -T lint: $out"
  page=$(mandoc -T ascii "$man" | sed 's/.\x08//g')  # without the overstrikes of bold
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -qx "$heading" <<<"$page" || fail "the man page has no $heading section"
  done
  for word in /P /QNM -h --help -v --version --list --upcoming --from --export-ics --autostart --merge --into --data-dir \
    --notify --daily "Quillday $version" QUILLDAY_DATA_DIR XDG_CONFIG_HOME XDG_RUNTIME_DIR quillday.conf QDMFile.Txt \
    QDPFile.Txt QDJFile.Txt QDSFile.Txt Quillday.lock "autostart/$id.desktop"; do
    grep -qF -- "$word" <<<"$page" || fail "the man page does not mention $word"
  done
fi

# Compressed as Debian keeps them: gzip at its best, without the file's name
# or time, so that the same sources give the same bytes.
for gz in "$man" "$doc/changelog.gz"; do
  [ -f "$gz" ] || continue
  kind=$(file -b "$gz")
  # (A name or a time would stand between "data," and "max compression".)
  grep -q '^gzip compressed data, max compression, from Unix' <<<"$kind" ||
    fail "$gz is not compressed with gzip -9 -n: $kind"
done
if [ -f "$doc/changelog.gz" ]; then
  changelog=$(gzip -dc "$doc/changelog.gz")
  grep -qx "quillday ($version) unstable; urgency=medium" <<<"$changelog" ||
    fail "the changelog's entry is not for $version:"$'\n'"$changelog"
fi
if [ -f "$doc/copyright" ]; then
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx 'License: GPL-3+' "$doc/copyright" || fail "the copyright file does not name the licence GPL-3+"
fi

for size in 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
svg=$root/share/icons/hicolor/scalable/apps/$id.svg
[ ! -f "$svg" ] || file -b "$svg" | grep -q '^SVG Scalable Vector Graphics image' || fail "$svg: $(file -b "$svg")"

finish
