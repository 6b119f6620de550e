#!/usr/bin/env python3
"""The batch comparison written plainly in Python, the baseline of the batch
benchmark: pairs from standard input (NAME1, DATE1, NAME2, DATE2 divided by
tabs), one tab-separated line a pair out (the names, the three percentages,
the average), with the standard library's calendar and the same formulas.
It reads the pairs the benchmark generates, and passes over a line whose
dates the calendar refuses, as velquora does on standard output."""

import sys
from datetime import date

CYCLE_LENGTHS = (23, 28, 33)


def day_count(text):
    """Days since 1 January of year 1: blanks and tabs ignored, / or -
    between the fields, a year below 100 in the 1900s."""
    text = text.replace(" ", "").replace("\t", "").replace("-", "/")
    month, day, year = text.split("/")
    year = int(year)
    if year < 100:
        year += 1900
    return date(year, int(month), int(day)).toordinal()


def percent(gap, length):
    """100 in the same phase, falling in equal steps to half a cycle apart:
    floor(100 |2r - L| / L) for the remainder r taken from 1 to L."""
    remainder = gap % length or length
    return 100 * abs(2 * remainder - length) // length


def average_text(percents):
    """The average cut (not rounded) to two decimals, as the report writes it."""
    cents = 100 * sum(percents) // 3
    return f"{cents // 100}.{cents % 100:02d}".rstrip("0").rstrip(".")


def main():
    write = sys.stdout.write
    for line in sys.stdin:
        name1, date1, name2, date2 = line.rstrip("\n").split("\t")
        try:
            gap = abs(day_count(date1) - day_count(date2))
        except ValueError:
            continue
        percents = [percent(gap, length) for length in CYCLE_LENGTHS]
        fields = [name1, name2] + [str(p) for p in percents] + [average_text(percents)]
        write("\t".join(fields) + "\n")


main()
