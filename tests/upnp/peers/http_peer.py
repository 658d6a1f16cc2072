#!/usr/bin/env python3
"""HTTP peers for the web client's tests, built on python's http.server.

  http_peer.py --bind ADDR --ports N --portfile FILE --log FILE [--protocol HTTP/1.0]

Serves on N ports (written one per line to FILE once listening). Every
request is logged as "<port> <connection> <method> <path>" and each new
connection as "open <port> <connection> <concurrent>". The path chooses the
answer: /echo/<x> (body <x>), framing routes under /frame/ and hostile ones
under /hostile/ (see ROUTES). Runs until killed.
"""
import argparse
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
OPEN = set()
MAX_OPEN = [0]
COUNTER = [0]
LOG = [None]


def log(line):
    with LOCK:
        LOG[0].write(line + "\n")
        LOG[0].flush()


def prune_closed():
    """Drops connections whose client end has already arrived."""
    for s in list(OPEN):
        try:
            if s.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b"":
                OPEN.discard(s)
        except BlockingIOError:
            pass
        except OSError:
            OPEN.discard(s)


class Handler(BaseHTTPRequestHandler):
    # Unbuffered: a request that arrives early stays in the socket, where
    # the handler can see it.
    rbufsize = 0
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with LOCK:
            prune_closed()
            OPEN.add(self.connection)
            MAX_OPEN[0] = max(MAX_OPEN[0], len(OPEN))
            COUNTER[0] += 1
            self.ident = COUNTER[0]
            now = len(OPEN)
        log("open %d %d %d" % (self.server.server_address[1], self.ident, now))

    def finish(self):
        with LOCK:
            OPEN.discard(self.connection)
        try:
            super().finish()
        except OSError:
            pass

    def ahead(self):
        """True when more request bytes arrived before this answer."""
        try:
            return self.connection.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
        except BlockingIOError:
            return False
        except OSError:
            return False

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def answer(self, status, body, extra=b""):
        self.raw(b"HTTP/1.1 %d X\r\nContent-Length: %d\r\n%s\r\n%s" % (status, len(body), extra, body))

    def drip(self, data, pause=0.001):
        for i in range(len(data)):
            self.raw(data[i:i + 1])
            time.sleep(pause)

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        self.body()
        path = self.path
        log("%d %d %s %s" % (self.server.server_address[1], self.ident, self.command, path))
        if path.startswith("/echo/"):
            time.sleep(0.02)
            if self.ahead():
                log("AHEAD %d %s" % (self.ident, path))
            self.answer(200, path[6:].encode())
            return
        route = ROUTES.get(path.split("?")[0])
        if route is None:
            self.answer(404, b"no such route")
            return
        route(self)

    # ---- framing ---------------------------------------------------------------
    def frame_cl(self):
        self.drip(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789")

    def frame_chunked(self):
        self.drip(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  b"5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")

    def frame_interim(self):
        self.drip(b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nfinally")

    def frame_204(self):
        self.raw(b"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n")

    def frame_304(self):
        self.raw(b"HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n")

    def frame_close(self):
        self.close_connection = True
        self.drip(b"HTTP/1.0 200 OK\r\n\r\nuntil the end")

    # ---- hostile -----------------------------------------------------------------
    def hostile_close_mid_body(self):
        self.close_connection = True
        self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b")

    def hostile_accept_close(self):
        self.close_connection = True

    def hostile_never(self):
        self.close_connection = True
        self.connection.settimeout(30)
        try:
            self.connection.recv(1)
        except OSError:
            pass

    def hostile_slowloris(self):
        self.close_connection = True
        try:
            for c in b"HTTP/1.1 200 OK\r\nX-Slow: " + b"s" * 1000:
                self.raw(bytes([c]))
                time.sleep(0.1)
        except OSError:
            pass

    def endless(self, head, piece):
        self.close_connection = True
        try:
            self.raw(head)
            while True:
                self.raw(piece)
        except OSError:
            pass

    def hostile_endless_chunked(self):
        self.endless(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                     b"10000\r\n" + b"c" * 65536 + b"\r\n")

    def hostile_endless_close(self):
        self.endless(b"HTTP/1.0 200 OK\r\n\r\n", b"e" * 65536)

    def hostile_huge_length(self):
        self.endless(b"HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", b"h" * 65536)

    def hostile_header_60k(self):
        self.answer(200, b"big header", b"X-Big: " + b"6" * (60 * 1024) + b"\r\n")

    def hostile_header_100k(self):
        self.answer(200, b"too big", b"X-Big: " + b"1" * (100 * 1024) + b"\r\n")

    def hostile_bad_length(self):
        self.close_connection = True
        self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n12abc bytes")

    def hostile_negative_length(self):
        self.close_connection = True
        self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: -40\r\n\r\nnegative")

    def hostile_bad_chunk(self):
        self.close_connection = True
        self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n")

    def hostile_huge_chunk(self):
        self.close_connection = True
        self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\nabc")

    def hostile_trailers(self):
        self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwith\r\n0\r\n"
                 b"X-Checksum: 1\r\nX-More: 2\r\n\r\n")

    def hostile_keepalive_close(self):
        self.close_connection = True
        self.answer(200, b"kept?")


ROUTES = {}
for name in dir(Handler):
    for prefix, root in (("frame_", "/frame/"), ("hostile_", "/hostile/")):
        if name.startswith(prefix):
            ROUTES[root + name[len(prefix):].replace("_", "-")] = getattr(Handler, name)


class EarlyHandler(Handler):
    """Answers 413 as soon as the header is read, without reading the body."""

    def do_POST(self):
        log("%d %d %s %s" % (self.server.server_address[1], self.ident, self.command, self.path))
        self.close_connection = True
        self.raw(b"HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--ports", type=int, default=1)
    ap.add_argument("--portfile", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--protocol", default="HTTP/1.1")
    ap.add_argument("--early", action="store_true", help="POST gets 413 before its body is read")
    a = ap.parse_args()
    LOG[0] = open(a.log, "a")
    handler = EarlyHandler if a.early else Handler
    handler.protocol_version = a.protocol
    servers = [Server((a.bind, 0), handler) for _ in range(a.ports)]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    tmp = a.portfile + ".tmp"
    with open(tmp, "w") as f:
        for s in servers:
            f.write("%d\n" % s.server_address[1])
    os.rename(tmp, a.portfile)
    try:
        while True:
            time.sleep(0.5)
            with LOCK:
                LOG[0].write("max_open %d\n" % MAX_OPEN[0])
                LOG[0].flush()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
