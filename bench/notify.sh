#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The notification's start: `quillday --notify` on 65,535 messages with one
# due today, sent to python3-dbusmock's notification service on a private
# session bus (a service without actions, so the program ends once it has
# sent), and the login start `quillday /QNM` that sends it in the window's
# place (AtLogin Notification in the preferences; it also counts the day's
# start in the preferences file), side by side with today's quiet
# `quillday /QNM` quit on as many messages with nothing due. Goal: each
# within 2 times the quiet quit. Needs
# hyperfine, dbus-daemon and python3-dbusmock; the test run does not.
#   bench/notify.sh [BUILD_DIR] [RECORDS]
set -euo pipefail

source "$(dirname "$0")/common.sh"
need hyperfine dbus-daemon
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || { echo "missing python3-dbusmock" >&2; exit 1; }

date=$(date +%F)
quiet=$work/data
due=$work/due
"$gen" "$records" "$date" "$quiet/QDMFile.Txt" "$work/rules.rem" --quiet
mkdir -p "$due"
"$gen" "$((records - 1))" "$date" "$due/QDMFile.Txt" "$work/due.rem" --quiet
printf 'D\x87The one message due today\r\n' >>"$due/QDMFile.Txt"

# The quiet quit needs every data file: the first run creates them.
QT_QPA_PLATFORM=offscreen $quillday /QNM </dev/null >/dev/null 2>&1
$quillday /QNM </dev/null ||
    { echo "quillday /QNM did not quit at once without a display: something is due on $date" >&2; exit 1; }

# The login start's folder: the same files, the notification chosen.
login=$work/login
mkdir -p "$login"
cp "$due/QDMFile.Txt" "$quiet/QDJFile.Txt" "$quiet/QDSFile.Txt" "$login/"
{ cat "$quiet/QDPFile.Txt"; printf 'AtLogin\r\nNotification\r\n'; } >"$login/QDPFile.Txt"

# The bus and the service, ended with the script.
dbus-daemon --session --print-address --nofork >"$work/bus" 2>/dev/null &
bus_pid=$!
trap 'kill "${service_pid:-}" "$bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/bus ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
/usr/bin/python3 -m dbusmock --template notification_daemon -l "$work/notify.log" >/dev/null 2>&1 &
service_pid=$!
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
done

if ! QUILLDAY_DATA_DIR=$due $quillday --notify </dev/null || ! grep -q '"1 message for today"' "$work/notify.log"; then
    echo "quillday --notify did not send the one message due" >&2
    exit 1
fi

if ! QUILLDAY_DATA_DIR=$login $quillday /QNM </dev/null || [[ $(grep -c '"1 message for today"' "$work/notify.log") != 2 ]] ||
    ! grep -q '^PassiveDate' "$login/QDPFile.Txt"; then
    echo "the login start did not send the one message due in the window's place" >&2
    exit 1
fi

echo "== $records records, $(nproc) cores"
# -N: no shell in between; env sets each one's data folder the same way.
hyperfine --warmup 3 --min-runs 30 -N --export-json "$work/notify.json" \
    -n "quillday /QNM" "env QUILLDAY_DATA_DIR=$quiet $quillday /QNM" \
    -n "quillday --notify" "env QUILLDAY_DATA_DIR=$due $quillday --notify" \
    -n "quillday /QNM, notification" "env QUILLDAY_DATA_DIR=$login $quillday /QNM"

python3 - "$work/notify.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
q, n = r["quillday /QNM"]["median"], r["quillday --notify"]["median"]
l = r["quillday /QNM, notification"]["median"]
print(f"median: quillday /QNM {q*1000:.1f} ms, quillday --notify {n*1000:.1f} ms, ratio {n/q:.2f} (goal <= 2)")
print(f"median: the login start's notification {l*1000:.1f} ms, ratio {l/q:.2f} (goal <= 2)")
PY
