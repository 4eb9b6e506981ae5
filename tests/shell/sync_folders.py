#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keeps two folders in step as a file sync tool does, for the tests.

    sync_folders.py STATE A B

STATE is a JSON file of what both folders held after the last run (the hash
of each file by name). A file changed on one side only is copied to the
other (through a temporary file and a rename, as sync tools write); one
removed on one side only is removed on the other. A file changed on both
sides since is a conflict, settled as Syncthing settles one: the version
changed last wins (on a tie, the one in B), and the other is kept beside it
as NAME.sync-conflict-YYYYMMDD-HHMMSS-<device>.EXT, on both sides. Runs until
nothing is left to do.
"""
import hashlib
import json
import os
import sys
import time


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except FileNotFoundError:
        return None


def copy(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    tmp = os.path.join(os.path.dirname(dst), ".syncing-" + os.path.basename(dst))
    with open(tmp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.utime(tmp, ns=(os.stat(src).st_atime_ns, os.stat(src).st_mtime_ns))
    os.rename(tmp, dst)


def conflict_name(name, when, device):
    base, dot, ext = name.rpartition(".")
    if not dot:
        base, ext = name, ""
    stamp = time.strftime("%Y%m%d-%H%M%S", time.localtime(when))
    return f"{base}.sync-conflict-{stamp}-{device}" + (f".{ext}" if ext else "")


def files(folder):
    return {n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)) and not n.startswith(".syncing-")}


def main():
    state_path, a, b = sys.argv[1:4]
    state = {}
    if os.path.exists(state_path):
        with open(state_path) as f:
            state = json.load(f)
    devices = {a: "AAAAAAA", b: "BBBBBBB"}
    changed = True
    while changed:
        changed = False
        for name in sorted(files(a) | files(b) | set(state)):
            pa, pb = os.path.join(a, name), os.path.join(b, name)
            ha, hb, base = digest(pa), digest(pb), state.get(name)
            if ha == hb:
                if ha is None:
                    state.pop(name, None)
                else:
                    state[name] = ha
                continue
            changed = True
            if ha == base:  # changed in B only
                if hb is None:
                    os.remove(pa)
                else:
                    copy(pb, pa)
            elif hb == base:  # changed in A only
                if ha is None:
                    os.remove(pb)
                else:
                    copy(pa, pb)
            elif ha is None or hb is None:  # removed on one side, changed on the other: the change stays
                src, dst = (pb, pa) if ha is None else (pa, pb)
                copy(src, dst)
            else:
                a_wins = os.stat(pa).st_mtime_ns > os.stat(pb).st_mtime_ns
                winner, loser = (pa, pb) if a_wins else (pb, pa)
                loser_folder = b if a_wins else a
                kept = os.path.join(loser_folder, conflict_name(name, os.stat(loser).st_mtime, devices[loser_folder]))
                os.rename(loser, kept)
                copy(winner, loser)
            break  # look at every folder again
    with open(state_path, "w") as f:
        json.dump(state, f)


if __name__ == "__main__":
    main()
