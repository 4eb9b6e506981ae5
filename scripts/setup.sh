#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing Quillday needs on Debian or
# Ubuntu, when it is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev          # Qt 6 Widgets and PrintSupport
  libcups2-dev                    # printing: hands the page to CUPS and learns whether it printed
  # fonts-liberation: Liberation Sans draws the window font "MS Sans Serif"
  # (the program's one font dependency: a package of it depends on
  # fonts-liberation), and metric-compatible Arial / Times New Roman print.
  fonts-liberation fontconfig
  xvfb xauth                      # a display for screenshots
  openbox xdotool x11-utils       # tst_desktop: a real window manager, real key presses, xprop and xwininfo
  xclip                           # tst_sharedfolder: reads what the window copied, to see what it shows
  imagemagick                     # scripts/screenshots.sh photographs the windows (import)
  cups cups-client cups-bsd cups-filters poppler-utils  # the printing test (cups-filters: its Letter-paper driver)
  clang libclang-rt-dev           # the fuzz targets (libFuzzer, ASan, UBSan)
  strace util-linux               # the fault tests: injected errors, unshare, setpriv, prlimit
  desktop-file-utils appstream mandoc  # the install test: validators of the desktop entries, metainfo, man page
  dpkg-dev file                   # cpack -G DEB: dpkg-shlibdeps and file find the program's library packages
  lintian                         # the package test: Debian's own check of the package
  qt6-wayland                     # Qt's Wayland platform, which the package recommends: a window on Wayland
  weston                          # the Wayland test: a headless compositor to show the installed program
  librsvg2-bin                    # scripts/render-icons.sh: the PNG icons from the SVG
  python3-icalendar python3-recurring-ical-events  # an independent reader of the iCalendar export
  khal                            # a calendar program that imports the export (tst_shellkhal, bench/khal.sh)
  dbus-daemon python3-dbusmock    # the notification tests: a private session bus and a notification service on it
  systemd                         # the daily reminder's tests: systemd-analyze verify, systemctl, a user manager of their own
  # The sync tests (tests/sync, tests/support/CalDavServer.h) run a user's
  # CalDAV setup on this machine alone:
  radicale                        # a CalDAV server, started privately on 127.0.0.1 by each test
  vdirsyncer                      # keeps an iCalendar file in step with a calendar on that server
  python3-caldav                  # the phone: a second client that writes to the server directly
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The system's font cache, built where it is missing or out of date: without
# it every program that draws text (openbox, the program's window) scans
# every font at its first start, which on a loaded machine takes longer than
# a test should have to wait. Quick when the cache is already there.
$sudo fc-cache --system-only
