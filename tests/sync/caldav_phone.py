#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A second client of a CalDAV calendar, writing to it as a phone would.

    caldav_phone.py --calendar URL [--user NAME] [--password WORD] COMMAND ...

COMMAND is one of
    mkcalendar [--name NAME]  makes the calendar collection URL (under the
                              user's home on the server); prints its URL
    list                      prints what the calendar holds, as JSON
    add --summary S --dtstart YYYY-MM-DD [--rrule R] [--uid U]
                              adds an all-day event; prints its UID
    change UID [--summary S] [--dtstart YYYY-MM-DD] [--rrule R | --no-rrule]
                              changes an event as a phone's editor does:
                              the fields given, a new DTSTAMP and
                              LAST-MODIFIED, SEQUENCE one higher
    delete UID                deletes an event
    put                       stores the iCalendar object on standard input
                              (added, or replacing the event of its UID)
    file PATH                 prints what an iCalendar file holds, in the
                              form of list (no --calendar needed)

list and file print a JSON array sorted by UID, one object per event:
{"uid", "summary" (the text, unescaped), "dtstart" and "rrule" (the values
as the calendar holds them, "" when absent), "href" (the resource on the
server; "" in a file), "ics" (the event's own lines, unfolded)}.

Exits 0 when done, 2 on a usage error, 3 when the server fails or refuses
(its answer on stderr), 4 when no event has the UID, 77 when python3-caldav
is missing.
"""
import argparse
import datetime
import json
import sys
import urllib.parse
import uuid

try:
    import caldav
    import caldav.lib.error
except ImportError as e:  # the file command needs no server, but say it once
    caldav = None
    caldav_missing = str(e)


# --- reading events as the calendar holds them --------------------------------

def unfolded_lines(text):
    """The content lines of an iCalendar text, folds undone."""
    lines = []
    for physical in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        if physical[:1] in (" ", "\t") and lines:
            lines[-1] += physical[1:]
        elif physical:
            lines.append(physical)
    return lines


def split_property(line):
    """(NAME, VALUE) of a content line; the colon inside a quoted
    parameter value does not end the name."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"':
            quoted = not quoted
        elif c == ":" and not quoted:
            head = line[:i]
            return head.split(";", 1)[0].upper(), line[i + 1:]
    return line.upper(), ""


def unescaped(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            nxt = value[i + 1]
            out.append("\n" if nxt in "nN" else nxt)
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def events_of(text, href=""):
    """One record per master VEVENT of the text (an override, which has a
    RECURRENCE-ID, belongs to its master and is only in its "ics")."""
    events = []
    depth = 0
    current = None
    for line in unfolded_lines(text):
        name, value = split_property(line)
        if name == "BEGIN":
            depth += 1
            if value.upper() == "VEVENT" and current is None:
                current = {"lines": [line], "depth": depth}
                continue
        if current is not None:
            current["lines"].append(line)
        if name == "END":
            if current is not None and depth == current["depth"]:
                events.append(record_of(current["lines"], href))
                current = None
            depth -= 1
    masters = [e for e in events if not e.pop("override")]
    return masters or events


def record_of(lines, href):
    fields = {}
    depth = 0
    for line in lines[1:-1]:
        name, value = split_property(line)
        if name == "BEGIN":
            depth += 1
        elif name == "END":
            depth -= 1
        elif depth == 0 and name not in fields:
            fields[name] = value  # the event's own, not an alarm's
    return {
        "uid": fields.get("UID", ""),
        "summary": unescaped(fields.get("SUMMARY", "")),
        "dtstart": fields.get("DTSTART", ""),
        "rrule": fields.get("RRULE", ""),
        "href": href,
        "ics": "\r\n".join(lines) + "\r\n",
        "override": "RECURRENCE-ID" in fields,
    }


def print_events(events):
    events.sort(key=lambda e: (e["uid"], e["dtstart"]))
    json.dump(events, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


# --- writing events ------------------------------------------------------------

def ics_text(value):
    return (value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")
            .replace("\n", "\\n"))


def ics_date(text):
    return datetime.date.fromisoformat(text).strftime("%Y%m%d")


def now_stamp():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


def new_event(uid, summary, dtstart, rrule):
    lines = [
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//Quillday tests//phone//EN",
        "BEGIN:VEVENT",
        "UID:" + uid,
        "DTSTAMP:" + now_stamp(),
        "CREATED:" + now_stamp(),
        "DTSTART;VALUE=DATE:" + ics_date(dtstart),
    ]
    if rrule:
        lines.append("RRULE:" + rrule)
    lines += ["SUMMARY:" + ics_text(summary), "SEQUENCE:0", "END:VEVENT", "END:VCALENDAR"]
    return "\r\n".join(lines) + "\r\n"


def changed_event(text, summary, dtstart, rrule, drop_rrule):
    """The event's text with the given fields replaced, as an editor that
    keeps every other line would write it."""
    out = []
    depth = 0
    in_master = False
    master_done = False
    stamp = now_stamp()
    seen = set()
    for line in unfolded_lines(text):
        name, value = split_property(line)
        if name == "BEGIN":
            depth += 1
            if depth == 2 and value.upper() == "VEVENT" and not master_done:
                in_master = True
        if in_master and depth == 2:
            if name == "END" and value.upper() == "VEVENT":
                if summary is not None and "SUMMARY" not in seen:
                    out.append("SUMMARY:" + ics_text(summary))
                if rrule is not None and "RRULE" not in seen:
                    out.append("RRULE:" + rrule)
                if "SEQUENCE" not in seen:
                    out.append("SEQUENCE:1")
                if "LAST-MODIFIED" not in seen:
                    out.append("LAST-MODIFIED:" + stamp)
                in_master = False
                master_done = True
            else:
                seen.add(name)
                if name == "SUMMARY" and summary is not None:
                    line = "SUMMARY:" + ics_text(summary)
                elif name == "DTSTART" and dtstart is not None:
                    line = "DTSTART;VALUE=DATE:" + ics_date(dtstart)
                elif name == "RRULE" and (rrule is not None or drop_rrule):
                    if drop_rrule:
                        line = None
                    else:
                        line = "RRULE:" + rrule
                elif name in ("DTSTAMP", "LAST-MODIFIED"):
                    line = name + ":" + stamp
                elif name == "SEQUENCE":
                    line = "SEQUENCE:" + str(int(value or "0") + 1)
        if line is not None:
            out.append(line)
        if name == "END":
            depth -= 1
    return "\r\n".join(out) + "\r\n"


# --- the server ----------------------------------------------------------------

def calendar_of(args):
    client = caldav.DAVClient(args.calendar, username=args.user, password=args.password)
    return client, caldav.Calendar(client=client, url=args.calendar)


def event_by_uid(calendar, uid):
    # A search that lists every event: some servers answer a search by UID
    # poorly, and a phone's calendar is small.
    for event in calendar.events():
        for record in events_of(event.data):
            if record["uid"] == uid:
                return event
    return None


def store(calendar, text):
    # The text as given: the library's own count of SEQUENCE stays out.
    caldav.Event(calendar.client, data=text, parent=calendar).save(increase_seqno=False)


def run(args):
    if args.command == "file":
        with open(args.path, "rb") as f:
            print_events(events_of(f.read().decode("utf-8")))
        return 0
    if caldav is None:
        print(f"cannot run: {caldav_missing}", file=sys.stderr)
        return 77
    if not args.calendar:
        print("--calendar URL is needed", file=sys.stderr)
        return 2
    client, calendar = calendar_of(args)
    if args.command == "mkcalendar":
        # Asked from the server's root, the user's principal is found, and
        # a server that makes homes on demand makes it.
        root = urllib.parse.urljoin(args.calendar, "/")
        principal = caldav.DAVClient(root, username=args.user, password=args.password).principal()
        cal_id = args.calendar.rstrip("/").rsplit("/", 1)[1]
        made = principal.make_calendar(name=args.name, cal_id=cal_id)
        print(made.url)
        return 0
    if args.command == "list":
        records = []
        for event in calendar.events():
            records += events_of(event.data, str(event.url))
        print_events(records)
        return 0
    if args.command == "add":
        uid = args.uid or (str(uuid.uuid4()) + "@phone")
        store(calendar, new_event(uid, args.summary, args.dtstart, args.rrule))
        print(uid)
        return 0
    if args.command == "put":
        store(calendar, sys.stdin.read())
        return 0
    event = event_by_uid(calendar, args.uid)
    if event is None:
        print(f"no event has the UID {args.uid}", file=sys.stderr)
        return 4
    if args.command == "delete":
        event.delete()
        return 0
    event.data = changed_event(event.data, args.summary, args.dtstart, args.rrule, args.no_rrule)
    event.save(increase_seqno=False)  # changed_event counts it
    return 0


def parser():
    p = argparse.ArgumentParser(description="A phone's calendar client for the tests.")
    p.add_argument("--calendar", help="the calendar collection's URL")
    p.add_argument("--user", default=None)
    p.add_argument("--password", default=None)
    sub = p.add_subparsers(dest="command", required=True)
    mk = sub.add_parser("mkcalendar")
    mk.add_argument("--name", default="Calendar")
    sub.add_parser("list")
    add = sub.add_parser("add")
    add.add_argument("--summary", required=True)
    add.add_argument("--dtstart", required=True)
    add.add_argument("--rrule", default="")
    add.add_argument("--uid", default="")
    change = sub.add_parser("change")
    change.add_argument("uid")
    change.add_argument("--summary")
    change.add_argument("--dtstart")
    rule = change.add_mutually_exclusive_group()
    rule.add_argument("--rrule")
    rule.add_argument("--no-rrule", action="store_true")
    delete = sub.add_parser("delete")
    delete.add_argument("uid")
    sub.add_parser("put")
    f = sub.add_parser("file")
    f.add_argument("path")
    return p


def main():
    args = parser().parse_args()
    try:
        return run(args)
    except (OSError, ValueError) as e:
        print(f"{type(e).__name__}: {e}", file=sys.stderr)
        return 3
    except Exception as e:  # the library's errors carry the server's answer
        if caldav is not None and isinstance(e, caldav.lib.error.DAVError):
            print(f"{type(e).__name__}: {e}", file=sys.stderr)
            return 3
        raise


if __name__ == "__main__":
    sys.exit(main())
