#!/usr/bin/env bash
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

# The first free display from :150 on.
n=150
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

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

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QUILLDAY_DATA_DIR=$work XDG_CONFIG_HOME=$work/config "$program" &
pids+=($!)
main=""
for _ in $(seq 100); do
  main=$(xdotool search --onlyvisible --classname '^quillday$' 2>/dev/null | head -1) && [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "the window did not show" >&2; exit 1; }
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
dialog=""
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name "^Add a message$" 2>/dev/null | head -1) && [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "the dialog did not show" >&2; exit 1; }
xdotool windowactivate --sync "$dialog" type --delay 60 "Book the dentist"
sleep 0.8
shot "$dialog" dialog.png
xdotool key Escape
sleep 0.5
keys Escape
