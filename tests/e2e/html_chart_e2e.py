#!/usr/bin/env python3
"""chart --html opened by a real browser (Debian's chromium, headless): the
page's DOM holds the SVG picture and a table row a day whose values and
critical cycles are those `velquora cycles` gives, with the names shown as
given; printed to PDF on Letter and on A4 paper it takes one page for each
60 days (counted by pdfinfo).
Usage: html_chart_e2e.py VELQUORA_BINARY"""
import html.parser
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
import chart_e2e  # noqa: E402
from chart_e2e import check, report  # noqa: E402


def run(binary, *args):
    made = chart_e2e.run(binary, *args)
    check(made.returncode == 0, f"velquora {args} failed: {made.stderr!r}")
    return made.stdout


class Browser:
    """Headless chromium with a profile of its own in the test's folder, no
    network of its own and nothing started in the background; each run in
    a process group of its own, ended with it."""

    def __init__(self, work):
        self.work = work
        self.runs = 0

    def run(self, *args):
        self.runs += 1
        profile = os.path.join(self.work, f"profile-{self.runs}")
        command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", f"--user-data-dir={profile}", *args]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # chromium refuses root without it
        # Whatever it keeps, in the test's folder.
        env = dict(os.environ, HOME=self.work, TMPDIR=self.work)
        with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              start_new_session=True) as browser:
            try:
                out, err = browser.communicate(timeout=90)
            finally:
                try:
                    os.killpg(browser.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        check(browser.returncode == 0, f"chromium {args[-2:]} failed: {err[-500:]!r}")
        return out

    def dom(self, page):
        return self.run("--dump-dom", "file://" + page).decode()

    def pdf_pages(self, page):
        pdf = page + ".pdf"
        self.run("--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + page)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=False)
        for line in info.stdout.splitlines():
            if line.startswith("Pages:"):
                return int(line.split()[1])
        check(False, f"pdfinfo read no pages: {info.stderr}")
        return 0


class Dom(html.parser.HTMLParser):
    """What the test looks at in the browser's DOM: the heading, the SVG
    elements and the table's rows of cells."""

    def __init__(self):
        super().__init__()
        self.svgs, self.h1, self.rows, self.heads = 0, "", [], []
        self.open = []

    def handle_starttag(self, tag, attrs):
        if tag == "svg":
            self.svgs += 1
        elif tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th") and self.rows:
            self.rows[-1].append("")
        self.open.append(tag)

    def handle_endtag(self, tag):
        while self.open and self.open.pop() != tag:
            pass

    def handle_data(self, data):
        if self.open and self.open[-1] == "h1":
            self.h1 += data
        elif self.open and self.open[-1] in ("td", "th") and self.rows and self.rows[-1]:
            self.rows[-1][-1] += data


def page_of(binary, work, name, args):
    path = os.path.join(work, name + ".html")
    with open(path, "wb") as out:
        out.write(run(binary, "chart", "--html", *args))
    return path


def on_paper(page, size):
    """A copy of the page that asks for a paper size."""
    with open(page, encoding="utf-8") as original:
        text = original.read()
    sized = page.replace(".html", f"-{size}.html")
    with open(sized, "w", encoding="utf-8") as out:
        out.write(text.replace("<style>\n", f"<style>\n@page {{ size: {size}; }}\n", 1))
    return sized


def check_dom(binary, browser, work):
    people = [('Zo\u00eb "<&>"', "9/15/43"), ("Bob", "12/31/1999")]
    span = ["--from", "2026-06-15", "--days", "150"]
    page = page_of(binary, work, "two", span + [word for person in people for word in person])
    dom = Dom()
    dom.feed(browser.dom(page))
    check(dom.svgs == 1, f"{dom.svgs} SVG elements in the DOM")
    check(dom.h1 == 'Biorhythm of Zo\u00eb "<&>" and Bob, 2026-06-15 to 2026-11-11',
          f"the heading reads {dom.h1!r}")
    days = [row for row in dom.rows if row and len(row[0]) == 10 and row[0][4] == "-"]
    check(len(days) == 150, f"{len(days)} rows of days for 150 days")
    # Each person's values and critical cycles are those of `cycles`.
    for p, (name, birth) in enumerate(people):
        lines = run(binary, "cycles", *span, name, birth).decode().splitlines()
        for row, line in zip(days, lines):
            fields = line.split("\t")
            check(row[0] == fields[0], f"row {row[0]} beside cycles' {fields[0]}")
            check(row[1 + 4 * p:5 + 4 * p] == fields[2:6],
                  f"{fields[0]}: person {p + 1} {row[1 + 4 * p:5 + 4 * p]}, cycles {fields[2:6]}")


def check_print(binary, browser, work):
    for days in (29, 60, 61, 150):
        for people in ([("Ann", "9/15/43")], [("Ann", "9/15/43"), ("Bob", "12/31/1999")]):
            page = page_of(binary, work, f"print-{days}-{len(people)}",
                           ["--from", "2026-06-15", "--days", str(days)] +
                           [word for person in people for word in person])
            for size in ("letter", "A4"):
                pages = browser.pdf_pages(on_paper(page, size))
                check(pages == math.ceil(days / 60),
                      f"{days} days of {len(people)} on {size}: {pages} pages")


def main():
    binary = sys.argv[1]
    for tool, package in (("chromium", "chromium"), ("pdfinfo", "poppler-utils")):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} ({package}) is not installed")
            return 77
    with tempfile.TemporaryDirectory() as work:
        browser = Browser(work)
        check_dom(binary, browser, work)
        check_print(binary, browser, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
