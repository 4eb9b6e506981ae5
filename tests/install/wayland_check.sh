#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program on a Wayland session with no X server: cmake
# --install into a temporary prefix, a headless weston on a private
# XDG_RUNTIME_DIR, and the program started as such a session starts it (no
# DISPLAY, no QT_QPA_PLATFORM, XDG_SESSION_TYPE=wayland). Its window must
# reach the screen: the compositor's own protocol log shows a toplevel titled
# "Quillday v<version>" with the application id, whose surface entered the
# compositor's output. The end of the session (SIGTERM) then ends it with 0.
# Skipped (77) without weston or Qt's Wayland platform (qt6-wayland), or when
# weston cannot start here.
#   wayland_check.sh CMAKE BUILD_DIR APP_ID VERSION
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

cmake=${1:?usage: wayland_check.sh CMAKE BUILD_DIR APP_ID VERSION}
build=${2:?}
id=${3:?}
version=${4:?}
need_tools weston setsid dpkg-query
dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q "install ok installed" ||
  cannot_run "qt6-wayland is not installed (scripts/setup.sh installs it)"

tmp=$(mktemp -d)
weston_pid=
program_pid=

# alive PID, gone PID: whether the process runs (this shell reaps its
# children as they end). group_gone PGID: no process of the group is left.
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }
gone() { ! alive "$1"; }
group_gone() { ! kill -0 -- "-$1" 2>/dev/null; }

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds; fails when
# SECONDS (stretched by the time factor, see patience) pass first.
wait_until() {
  local deadline=$((SECONDS + $(patience "$1")))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The compositor and its own helper clients run in a process group of their
# own, ended whatever way this check ends.
cleanup() {
  if alive "$program_pid"; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  if alive "$weston_pid"; then
    kill -TERM -- "-$weston_pid" 2>/dev/null
    wait_until 30 group_gone "$weston_pid" ||
      kill -KILL -- "-$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

prefix=$tmp/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

runtime=$tmp/runtime
mkdir -m 700 "$runtime" "$tmp/home" "$tmp/data"
socket=quillday-test
log=$tmp/weston.log
# --debug lets weston log the protocol ("proto"); --idle-time=0 keeps the
# screen from locking while the check runs.
env -i PATH="$PATH" HOME="$tmp/home" XDG_RUNTIME_DIR="$runtime" setsid weston --backend=headless-backend.so --socket=$socket \
  --no-config --idle-time=0 --debug --logger-scopes=log,proto --log="$log" \
  >"$tmp/weston.out" 2>&1 </dev/null &
weston_pid=$!
if ! wait_until 60 test -S "$runtime/$socket" || ! alive "$weston_pid"; then
  cat "$tmp/weston.out" "$log" >&2 2>/dev/null
  cannot_run "weston --backend=headless-backend.so did not start"
fi

# A Wayland session's environment and nothing else: no DISPLAY to fall back on.
env -i PATH="$PATH" HOME="$tmp/home" LC_ALL=C.UTF-8 \
  XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland \
  XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
  XDG_CACHE_HOME="$tmp/home/.cache" QUILLDAY_DATA_DIR="$tmp/data" \
  "$prefix/bin/quillday" >"$tmp/program.out" 2>&1 </dev/null &
program_pid=$!

# shown: the log has a toplevel of ours with the title and the application
# id, whose surface the compositor put on its output (wl_surface.enter).
shown() {
  awk -v title="\"Quillday v$version" -v appid="(\"$id\")" '
    $3 != "client" { next }
    {
      c = $4; dir = $5; call = $6
      for (i = 7; i <= NF; i++) call = call " " $i
    }
    dir == "rq" && call ~ /^xdg_wm_base@[0-9]+\.get_xdg_surface\(/ {
      match(call, /xdg_surface@[0-9]+/); x = substr(call, RSTART, RLENGTH)
      match(call, /wl_surface@[0-9]+/); surface[c, x] = substr(call, RSTART, RLENGTH)
    }
    dir == "rq" && call ~ /^xdg_surface@[0-9]+\.get_toplevel\(/ {
      match(call, /^xdg_surface@[0-9]+/); x = substr(call, RSTART, RLENGTH)
      match(call, /xdg_toplevel@[0-9]+\)/); t = substr(call, RSTART, RLENGTH - 1)
      toplevel_of[c, t] = x
    }
    dir == "rq" && call ~ /^xdg_toplevel@[0-9]+\.set_title\(/ {
      t = substr(call, 1, index(call, ".") - 1)
      titled[c, t] = index(call, ".set_title(" title) == 1 + length(t)
    }
    dir == "rq" && call ~ /^xdg_toplevel@[0-9]+\.set_app_id\(/ {
      t = substr(call, 1, index(call, ".") - 1)
      named[c, t] = substr(call, length(t) + 12) == appid
    }
    dir == "ev" && call ~ /^wl_surface@[0-9]+\.enter\(wl_output@/ {
      entered[c, substr(call, 1, index(call, ".") - 1)] = 1
    }
    END {
      for (k in toplevel_of) {
        split(k, part, SUBSEP)
        if (titled[k] && named[k] && entered[part[1], surface[part[1], toplevel_of[k]]]) exit 0
      }
      exit 1
    }' "$log"
}

shown_or_ended() { shown || gone "$program_pid"; }
wait_until 120 shown_or_ended
if ! shown; then
  alive "$program_pid" && state="still running" || state="ended"
  fail "no window titled \"Quillday v$version\" with the id $id reached the compositor's output (the program $state):"$'\n'"$(cat "$tmp/program.out")"$'\n'"the compositor's log of titles, ids and outputs entered:"$'\n'"$(grep -E 'xdg_toplevel@[0-9]+\.set_(title|app_id)|wl_surface@[0-9]+\.enter' "$log" | head -20)"
  finish
fi
grep -F "$(printf '.set_title(\"Quillday v%s' "$version")" "$log" | sed 's/^.*\] //' | head -1

# The end of the session ends it the way a quit does, with 0.
kill -TERM "$program_pid"
if wait_until 60 gone "$program_pid"; then
  wait "$program_pid"
  status=$?
  program_pid=
  ((status == 0)) || fail "after SIGTERM the program ended with $status:"$'\n'"$(cat "$tmp/program.out")"
else
  fail "the program did not end within 60 seconds of SIGTERM"
fi

finish
