#!/usr/bin/env python3
"""An SSDP peer for the search client's tests; runs inside a namespace.

  ssdp_peer.py --address A --mode rows|flood|many --ready FILE [--count N]

Listens on 239.255.255.250:1900 on address A and answers every M-SEARCH
for the MediaServer type:
  rows   spoofed and malformed answers, answers for the root device and the
         UDN (udns "root", "bare"), then one good answer (udn "control")
  flood  N good answers with distinct UDNs spread over one second
  many   N good answers whose locations are N small HTTP servers on A
"""
import argparse
import socket
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TYPE = "urn:schemas-upnp-org:device:MediaServer:1"


def answer(location, usn, st=TYPE, status="200 OK", cache="max-age=1800", extra=""):
    lines = ["HTTP/1.1 " + status]
    if cache is not None:
        lines.append("CACHE-CONTROL: " + cache)
    if location is not None:
        lines.append("LOCATION: " + location)
    if st is not None:
        lines.append("ST: " + st)
    if usn is not None:
        lines.append("USN: " + usn)
    lines.append("EXT:")
    text = "\r\n".join(lines) + "\r\n" + extra + "\r\n"
    return text.encode("latin-1")


def padded(datagram, size):
    head = datagram[:-2]  # keep the final empty line for after the padding
    pad = b"X-Pad: " + b"p" * max(0, size - len(head) - 11) + b"\r\n\r\n"
    return (head + pad)[:size]


def rows(address):
    here = "http://%s:8200/rootDesc.xml" % address
    elsewhere = "http://198.18.9.9:8200/rootDesc.xml"
    usn = "uuid:spoofed-%d::" + TYPE
    out = [
        answer(elsewhere, usn % 1),                                    # foreign LOCATION host
        answer("http://nas.local:8200/d.xml", usn % 2),                # a host name
        answer(here, usn % 3, status="404 Not Found"),                 # not 200
        answer(here, None),                                            # no USN
        answer(here, "uuid:"),                                         # short USN
        answer(here, "uuid::" + TYPE),                                 # nothing before ::
        answer(here, "uuid:root::upnp:rootdevice", st="upnp:rootdevice"),  # reported: any ST
        answer(here, "uuid:bare", st="uuid:bare"),                     # reported: any ST
        padded(answer(elsewhere, usn % 6), 4096),                      # full size
        padded(answer(elsewhere, usn % 7), 5000),                      # cut to 4096
        answer(here, usn % 8).replace(b"rootDesc", b"root\0Desc"),     # NUL in the location
        answer(here + "\0http://198.18.9.9/", usn % 9),
        answer(here, "uuid:nul\0byte::" + TYPE),
        answer(here, usn % 10, extra="this line has no colon\r\n"),
        b"\x00" * 300,
        b"\xff\xfe" * 700,
        b"HTTP/1.1 200 OK\r\n" + b":" * 3000 + b"\r\n\r\n",
        answer(elsewhere, usn % 11, cache="max-age=-1"),
        answer(elsewhere, usn % 12, cache="max-age=99999999999"),
        b"NOTIFY * HTTP/1.1\r\nNT: " + TYPE.encode() + b"\r\nNTS: ssdp:alive\r\nLOCATION: " +
        elsewhere.encode() + b"\r\nUSN: uuid:spoofed-13\r\n\r\n",
        b"NOTIFY * HTTP/1.1\r\n\r\n",
        answer(here, "uuid:control::" + TYPE),                         # the one to report
    ]
    return out


def serve_many(address, count):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            body = ("<root><device><deviceType>%s</deviceType><port>%d</port></device></root>"
                    % (TYPE, self.server.server_address[1])).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    ports = []
    for _ in range(count):
        s = ThreadingHTTPServer((address, 0), Handler)
        s.daemon_threads = True
        threading.Thread(target=s.serve_forever, daemon=True).start()
        ports.append(s.server_address[1])
    return ports


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--address", required=True)
    ap.add_argument("--mode", required=True, choices=["rows", "flood", "many"])
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--ready", required=True)
    a = ap.parse_args()
    ports = serve_many(a.address, a.count) if a.mode == "many" else []
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("", 1900))
    mreq = struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton(a.address))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    with open(a.ready, "w") as f:
        f.write("ready\n")
    answered = set()
    while True:
        data, sender = s.recvfrom(65536)
        if not data.startswith(b"M-SEARCH") or TYPE.encode() not in data:
            continue
        if sender in answered:
            continue  # one set of answers per search socket
        answered.add(sender)
        if a.mode == "rows":
            for d in rows(a.address):
                s.sendto(d, sender)
                time.sleep(0.002)
        elif a.mode == "flood":
            for i in range(a.count):
                s.sendto(answer("http://%s:8200/d.xml" % a.address, "uuid:flood-%d::%s" % (i, TYPE)),
                         sender)
                time.sleep(1.0 / a.count)
        else:
            for i, port in enumerate(ports):
                s.sendto(answer("http://%s:%d/d%d.xml" % (a.address, port, i),
                                "uuid:many-%d::%s" % (i, TYPE)), sender)
                time.sleep(0.001)


if __name__ == "__main__":
    sys.exit(main())
