#!/usr/bin/env python3
"""A small stand-in of the video site for tests and the demo.

    video_site_server.py [--fixtures DIR] [--log FILE] [--404-hd] [--404-all]
                         [--drop-after N]
    video_site_server.py --make-fixtures DIR

Serves on 127.0.0.1 (a free port; the first line printed is "port N"):
  /watch?v=ID                    a small page for the video
  /vi/ID/default.jpg             the thumbnail (fixtures/thumb.jpg)
  /videoplayback?id=ID&fmt=NN    the clip (fixtures/clip.mp4)
--404-hd answers 404 to links holding "fmt=22", --404-all to every request;
--drop-after N closes the connection after N bytes of the first clip sent
and answers 404 to the clip afterwards. Every request line is appended to
the log file. The fixtures are made with ImageMagick and ffmpeg in a
temporary folder unless --fixtures names a folder that holds them.
"""
import argparse
import http.server
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import urllib.parse

THUMB = "thumb.jpg"
CLIP = "clip.mp4"


def make_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    thumb = os.path.join(folder, THUMB)
    clip = os.path.join(folder, CLIP)
    if not os.path.exists(thumb):
        subprocess.run(["convert", "-size", "160x120", "gradient:red-blue", "-fill", "yellow",
                        "-draw", "rectangle 20,20 70,60", thumb], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(clip):
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                        "-f", "lavfi", "-i", "testsrc=d=30:s=160x120",
                        "-f", "lavfi", "-i", "sine=d=30", "-shortest",
                        "-pix_fmt", "yuv420p", clip], check=True)
    return folder


class Site:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.lock = threading.Lock()
        self.dropped = False

    def log(self, line):
        if not self.args.log:
            return
        with self.lock, open(self.args.log, "a", encoding="utf-8", errors="replace") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = None

    def log_message(self, fmt, *args):
        pass

    def send_body(self, code, ctype, body, drop_after=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if self.command == "HEAD":
            return
        if drop_after is not None:
            self.wfile.write(body[:drop_after])
            self.wfile.flush()
            self.connection.shutdown(2)
            return
        self.wfile.write(body)

    def not_found(self):
        self.send_body(404, "text/plain", b"not found\n")

    def read_fixture(self, name):
        with open(os.path.join(self.site.folder, name), "rb") as f:
            return f.read()

    def answer(self):
        site = self.site
        site.log(self.requestline)
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if site.args.all_404:
            return self.not_found()
        if url.path == "/watch":
            vid = query.get("v", [""])[0]
            body = ("<html><body>video %s</body></html>\n" % vid).encode("utf-8", "replace")
            return self.send_body(200, "text/html", body)
        if url.path.startswith("/vi/") and url.path.endswith("/default.jpg"):
            return self.send_body(200, "image/jpeg", self.read_fixture(THUMB))
        if url.path == "/videoplayback":
            if site.args.hd_404 and "fmt=22" in url.query:
                return self.not_found()
            drop = None
            if site.args.drop_after is not None and self.command == "GET":
                with site.lock:
                    if site.dropped:
                        return self.not_found()
                    site.dropped = True
                drop = site.args.drop_after
            return self.send_body(200, "video/mp4", self.read_fixture(CLIP), drop)
        return self.not_found()

    def do_GET(self):
        self.answer()

    def do_HEAD(self):
        self.answer()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--fixtures")
    p.add_argument("--make-fixtures")
    p.add_argument("--log")
    p.add_argument("--404-hd", dest="hd_404", action="store_true")
    p.add_argument("--404-all", dest="all_404", action="store_true")
    p.add_argument("--drop-after", type=int)
    args = p.parse_args()
    if args.make_fixtures:
        make_fixtures(args.make_fixtures)
        return 0
    temp = None
    if args.fixtures:
        folder = make_fixtures(args.fixtures)
    else:
        temp = tempfile.mkdtemp(prefix="video-site-")
        folder = make_fixtures(temp)
    Handler.site = Site(args, folder)
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if temp:
            shutil.rmtree(temp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
