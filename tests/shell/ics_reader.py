#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The independent reader of Quillday's iCalendar export.

    ics_reader.py FILE [FIRST LAST [--alarms] [--timed]]

Parses FILE with icalendar and prints any parse error on stderr (exit 3);
otherwise prints, for every occurrence that recurring_ical_events finds from
the date FIRST to the date LAST (yyyy-MM-dd, both included), one line
"yyyy-MM-dd<TAB>SUMMARY", sorted. With --alarms, first one line
"alarm<TAB>SUMMARY<TAB>DAYS" for each event with an alarm a whole number of
days before its start, as icalendar reads the TRIGGER. With --timed, events
may start at a time (as other programs write them): an occurrence's date is
that of its start, in the time zone the file gives it; an all-day
occurrence of several days gives each of its days. Exits 77 when the two
modules are missing.
"""
import datetime
import sys

try:
    import icalendar
    import recurring_ical_events
except ImportError as e:
    print(f"cannot run: {e}", file=sys.stderr)
    sys.exit(77)


def problems_of(cal, timed):
    problems = []
    for component in cal.walk():
        # icalendar keeps what it could not parse in .errors instead of failing.
        for error in getattr(component, "errors", []):
            problems.append(f"{component.name}: {error}")
        for name in component:
            try:
                component.decoded(name)
            except Exception as e:  # a value that does not read as its type
                problems.append(f"{component.name} {name}: {e!r}")
        if component.name == "VEVENT":
            for prop in ("UID", "DTSTAMP", "DTSTART", "SUMMARY"):
                if prop not in component:
                    problems.append(f"VEVENT without {prop}")
            start = component.decoded("DTSTART")
            if not timed and (isinstance(start, datetime.datetime) or not isinstance(start, datetime.date)):
                problems.append(f"{component.get('UID')}: DTSTART is not a date")
    return problems


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        cal = icalendar.Calendar.from_ical(f.read())
    timed = "--timed" in sys.argv[4:]
    problems = problems_of(cal, timed)
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(3)
    if len(sys.argv) < 4:
        return

    first, last = (datetime.date.fromisoformat(d) for d in sys.argv[2:4])
    if "--alarms" in sys.argv[4:]:
        for event in cal.walk("VEVENT"):
            for alarm in event.walk("VALARM"):
                trigger = alarm.decoded("TRIGGER")
                if isinstance(trigger, datetime.timedelta) and trigger < datetime.timedelta(0) \
                        and trigger % datetime.timedelta(days=1) == datetime.timedelta(0):
                    print(f"alarm\t{event.get('SUMMARY')}\t{-trigger.days}")
    lines = []
    for event in recurring_ical_events.of(cal).between(first, last + datetime.timedelta(days=1)):
        day = event.decoded("DTSTART")
        days = [day]
        if isinstance(day, datetime.datetime):
            days = [day.date()]
        elif timed and "DTEND" in event:
            end = event.decoded("DTEND")
            days = [day + datetime.timedelta(days=i) for i in range(max(1, (end - day).days))]
        for d in days:
            if first <= d <= last:  # not an event of the day before reaching into the span
                lines.append(f"{d.isoformat()}\t{event.get('SUMMARY')}")
    sys.stdout.write("".join(line + "\n" for line in sorted(lines)))


if __name__ == "__main__":
    main()
