#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures again: the program on a private Xvfb display
# under openbox, with a sample data folder, driven by real key presses
# (xdotool) and photographed with ImageMagick's import. Writes docs/*.png.
# Needs a build (cmake --build build) and what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/src/app/quillday}
out=docs

work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# A display of its own: the server picks a free number and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# Ready once it says it can activate windows, as xdotool asks it to.
for _ in $(seq 100); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break; sleep 0.1; done

# Sample messages: some fall on today, one on a date to come.
sep=$'\x87'
today=$(LC_ALL=C date +%d/%m/%Y)
weekday=$(LC_ALL=C date +%a)
month=$(( 10#$(date +%m) ))
printf '%s\r\n' \
  "D${sep}Welcome to Quillday v3.20" \
  "N${today}${sep}Call the bank about the mortgage" \
  "W${weekday}${sep}Water the plants" \
  "M${month}${sep}Pay the gas bill" \
  "Y${today}${sep}Sam's birthday" \
  "N01/01/2100${sep}Open the time capsule" >"$work/QDMFile.Txt"
printf '%s\r\n' Clock Jotter RunTimes 41 >"$work/QDPFile.Txt"

# The first shown window that xdotool search finds with these arguments.
shown() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window shows for: $*" >&2; exit 1; }
  echo "$id"
}

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QUILLDAY_DATA_DIR=$work XDG_CONFIG_HOME=$work/config "$program" &
pids+=($!)
main=$(shown --classname '^quillday$')
sleep 1

keys() { xdotool windowactivate --sync "$main" key --delay 100 "$@"; sleep 0.8; }
shot() { import -window "$1" "$out/$2"; echo "$out/$2"; }

# Each page of the main window, its client area as the layout draws it.
shot "$main" mainwindow.png
keys alt+d
shot "$main" page-today.png
keys alt+d ctrl+Tab alt+question
shot "$main" page-addremove.png
keys ctrl+Tab
shot "$main" page-preferences.png
keys ctrl+Tab
shot "$main" page-information.png

# The message dialog, title bar and border its own.
keys ctrl+Tab ctrl+Tab alt+a
dialog=$(shown --name '^Add a message$')
xdotool windowactivate --sync "$dialog" type --delay 60 "Book the dentist"
sleep 0.8
shot "$dialog" dialog.png
xdotool key Escape
sleep 0.5
keys Escape
