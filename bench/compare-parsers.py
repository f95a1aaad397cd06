#!/usr/bin/python3
"""Side by side: the program's parse + link extraction against Python's lxml.html and BeautifulSoup+lxml.

Writes the benchmark's 1 MiB result-like page, times bench_html_links on it, then times the same
extraction in Python (every A and AREA with an href in document order, href resolved against the page's
address, text with white space collapsed) on the same bytes, and prints the ratios and the program's
peak memory for the page.

(Runs with Debian's python3, which has python3-lxml and python3-bs4: tools/install-deps.sh tools.)
Usage: bench/compare-parsers.py [--bench PATH] [--runs N]
"""

import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import time
from urllib.parse import urljoin

import lxml.html
from bs4 import BeautifulSoup

ROOT = pathlib.Path(__file__).resolve().parent.parent


def collapse(text):
    return " ".join(text.split())


def with_lxml(page, address):
    document = lxml.html.document_fromstring(page)
    links = []
    for element in document.iter("a", "area"):
        href = element.get("href")
        if href is None:
            continue
        for hidden in element.iter("script", "style"):
            hidden.text = None
        links.append((urljoin(address, href.strip()), collapse(element.text_content())))
    return links


def with_bs4(page, address):
    soup = BeautifulSoup(page, "lxml")
    links = []
    for element in soup.find_all(["a", "area"], href=True):
        for hidden in element.find_all(["script", "style"]):
            hidden.string = ""
        links.append((urljoin(address, element["href"].strip()), collapse(element.get_text())))
    return links


def best_of(runs, function, *args):
    best, result = None, None
    for _ in range(runs):
        start = time.perf_counter()
        result = function(*args)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def find_bench(explicit):
    if explicit:
        return explicit
    for candidate in sorted(ROOT.glob("build/*/bench/bench_html_links")):
        return str(candidate)
    sys.exit("bench_html_links not found: build with -DKESTROVA_BENCHMARKS=ON or pass --bench")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    bench = find_bench(args.bench)

    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "page.html"
        address = subprocess.run([bench, "--write-page=" + str(path)], check=True, capture_output=True,
                                 text=True).stdout.strip()
        page = path.read_bytes()

    # Best of several repetitions on each side: the machine is shared, and the minimum is the least disturbed.
    report = json.loads(subprocess.run([bench, "--benchmark_format=json", "--benchmark_min_time=1",
                                        "--benchmark_repetitions=%d" % args.runs], check=True,
                                       capture_output=True, text=True).stdout)
    runs = [b for b in report["benchmarks"] if b.get("run_type") == "iteration"]
    run = min(runs, key=lambda b: b["real_time"])
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    ours = run["real_time"] * scale
    memory = json.loads(subprocess.run([bench, "--peak-memory"], check=True, capture_output=True,
                                       text=True).stdout)

    lxml_time, lxml_links = best_of(args.runs, with_lxml, page, address)
    bs4_time, bs4_links = best_of(max(1, args.runs // 2), with_bs4, page, address)

    megabytes = len(page) / 1e6
    print("page: %d bytes, %d links (program), %d (lxml.html), %d (BeautifulSoup+lxml)"
          % (len(page), int(run["links"]), len(lxml_links), len(bs4_links)))
    print("program (myhtml)     %8.2f ms  %7.1f MB/s" % (ours * 1e3, megabytes / ours))
    print("lxml.html            %8.2f ms  %7.1f MB/s  program is %.1fx faster" % (lxml_time * 1e3,
                                                                                  megabytes / lxml_time,
                                                                                  lxml_time / ours))
    print("BeautifulSoup+lxml   %8.2f ms  %7.1f MB/s  program is %.1fx faster" % (bs4_time * 1e3,
                                                                                  megabytes / bs4_time,
                                                                                  bs4_time / ours))
    print("program peak memory for the page: %.1f MiB above the idle process (%.1f MiB idle)"
          % (memory["above_idle_kib"] / 1024, memory["idle_kib"] / 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
