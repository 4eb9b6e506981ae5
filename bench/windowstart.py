#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The normal start with something due: the time from starting quillday
with /P /QNM to its main window being mapped on a real X server (Xvfb), for
one or more builds side by side, alternating, in one run.

  bench/windowstart.py [--records N] [--runs N] QUILLDAY_BINARY...

Needs Xvfb and xev (x11-utils). Each binary gets the same data folder: N
generated messages with some due today, and a last quit yesterday, so that
neither option applies and the window shows."""
import argparse, os, shutil, statistics, subprocess, sys, tempfile, time, datetime

p = argparse.ArgumentParser()
p.add_argument("--records", type=int, default=65535)
p.add_argument("--runs", type=int, default=20)
p.add_argument("--gen", default=os.path.join(os.path.dirname(__file__), "..", "build", "bench", "quillday_genmessages"))
p.add_argument("binaries", nargs="+")
a = p.parse_args()
for tool in ("Xvfb", "xev"):
    if not shutil.which(tool):
        sys.exit(f"missing {tool}")


def start_xvfb():
    """Xvfb on a display of its own: it picks a free number and writes it out
    once it takes connections."""
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    number = xvfb.stdout.readline().strip()
    if not number:
        xvfb.wait()
        sys.exit("Xvfb found no display to serve")
    return xvfb, ":" + number


work = tempfile.mkdtemp()
xvfb = None
try:
    today = datetime.date.today()
    data = os.path.join(work, "data")
    os.mkdir(data)
    subprocess.run([a.gen, str(a.records), today.isoformat(), os.path.join(data, "QDMFile.Txt"),
                    os.path.join(work, "rules.rem")], check=True, stdout=subprocess.DEVNULL)
    yesterday = (today - datetime.timedelta(days=1)).strftime("%d/%m/%Y")
    prefs = f"Jotter\r\nRunTimes\r\n5\r\nPassiveDate\r\n{yesterday}\r\n"
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QUILLDAY_DATA_DIR=data, LC_ALL="C.UTF-8")
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)

    def once(binary):
        # The same files before every run: the quit of the last one is not kept.
        for name in ("QDPFile.Txt", "QDJFile.Txt", "QDSFile.Txt", "Quillday.lock"):
            try:
                os.remove(os.path.join(data, name))
            except FileNotFoundError:
                pass
        with open(os.path.join(data, "QDPFile.Txt"), "wb") as f:
            f.write(prefs.encode())
        xev = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=env, stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)
        start = time.monotonic()
        q = subprocess.Popen([binary, "/P", "/QNM"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        mapped = None
        for line in xev.stdout:
            if line.startswith("MapNotify"):
                mapped = time.monotonic() - start
                break
        q.kill(); q.wait(); xev.kill(); xev.wait()
        return mapped

    times = {b: [] for b in a.binaries}
    once(a.binaries[0])  # warm the caches
    for _ in range(a.runs):
        for b in a.binaries:
            times[b].append(once(b))
    print(f"== {a.records} records, something due, {a.runs} runs each, {os.cpu_count()} cores")
    for b, t in times.items():
        t = [x * 1000 for x in t if x is not None]
        print(f"{b}: median {statistics.median(t):.1f} ms to the window (min {min(t):.1f}, max {max(t):.1f})")
finally:
    if xvfb:
        xvfb.kill()
        xvfb.wait()
    shutil.rmtree(work)
