#!/usr/bin/env python3
"""Time to the first printed row and peak memory of a 5-page kestrova-find run against a local engine.

Serves five engine-shaped result pages over https on 127.0.0.1 with the tests' certificate, runs
kestrova-find --speed fast under /usr/bin/time -v, and prints the figures; with the path of window_find_run
(built with -DKESTROVA_BENCHMARKS=ON) it does the same for the window, offscreen, at the speed 极快.
Usage: bench/measure-find.py <kestrova-find> [window_find_run] [runs]
"""
import http.server
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "search")
PAGES = 5
RESULTS = 10


def result_page(page):
    items = []
    for result in range(1, RESULTS + 1):
        items.append(
            f'<li class="b_algo"><h2><a href="https://www.example.net/soft/{page}{result:02}.htm">'
            f"软件 {page}-{result} 免费下载</a></h2><div class=\"b_caption\"><p>"
            + "这是第 %d 页第 %d 条结果的摘要，" % (page, result) * 20
            + "</p></div></li>")
    pager = "".join(
        f'<li><a class="b_widePag sb_bp" href="/search?q=%E4%B8%8B%E8%BD%BD&amp;first={(n - 1) * 10 + 1}'
        f'&amp;FORM=PERE">{n}</a></li>' for n in range(2, PAGES + 1))
    # Engine pages carry much more than their results: inline script and style make up most of the bytes.
    filler = "<script>var x=" + "1234567890" * 6000 + ";</script><style>" + ".c{color:red}" * 2000 + "</style>"
    html = ('<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>下载 - 搜索</title>'
            + filler + '</head><body><ol id="b_results">' + "".join(items)
            + f'<li class="b_pag"><nav><ul>{pager}</ul></nav></li></ol></body></html>')
    return html.encode("utf-8")


class Engine(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        page = int(query.get("first", ["1"])[0]) // 10 + 1
        body = result_page(page)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Engine)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DATA, "localhost-test.crt"), os.path.join(DATA, "localhost-test.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_once(command):
    env = dict(os.environ, SSL_CERT_FILE=os.path.join(DATA, "localhost-test.crt"), QT_QPA_PLATFORM="offscreen")
    start = time.monotonic()
    process = subprocess.Popen(["/usr/bin/time", "-v"] + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env)
    first = process.stdout.readline()
    first_row = time.monotonic() - start
    rows = (1 if first else 0) + len(process.stdout.read().splitlines())
    stderr = process.stderr.read().decode()
    process.wait()
    total = time.monotonic() - start
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", stderr).group(1))
    return first_row, total, rows, rss, process.returncode


def main():
    arguments = sys.argv[1:]
    runs = int(arguments.pop()) if arguments and arguments[-1].isdigit() else 3
    server = serve()
    host = f"127.0.0.1:{server.server_address[1]}"
    commands = {"kestrova-find": [arguments[0], "--speed", "fast", "--host", host, "下载"]}
    if len(arguments) > 1:
        commands["window"] = [arguments[1], host, "极快", "下载"]
    print(f"page size {len(result_page(1)) // 1024} KiB, {PAGES} pages of {RESULTS} results")
    for name, command in commands.items():
        for _ in range(runs):
            first_row, total, rows, rss, status = run_once(command)
            print(f"{name}: first row after {first_row * 1000:.0f} ms, {rows} rows in {total:.1f} s, "
                  f"peak RSS {rss / 1024:.1f} MiB, exit {status}")


if __name__ == "__main__":
    main()
