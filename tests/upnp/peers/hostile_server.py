#!/usr/bin/env python3
"""A hostile MediaServer for the control point's peer tests; runs inside a
namespace. It announces itself once over SSDP (NOTIFY alive) and serves one
misbehaving case over HTTP on A:8300.

  hostile_server.py --address A --case CASE --log FILE [--other-udn U]

Every HTTP request is logged as "<method> <path>" to FILE. Cases:
  nested      a description nested 10,000 devices deep
  huge        a description of 20 MiB
  drip        a description dripped one byte a second, past 15 s
  notfound    404 pages to every GET
  empty       empty 200 bodies
  dupself     a description repeating its own UDN in an embedded device
  dupother    a description whose embedded device carries U (minidlna's UDN)
  hostname    a control URL naming a host
  nonhttp     an ftp control URL
  stall       a good description whose SCPD never comes; a bye-bye follows
  infinite    a good server granting "Second-infinite"
  second1     a good server granting "Second-1"
  byebye      a bye-bye for U sent from this host
  siblings    two devices behind this one server: "hostile" and, announced
              first, "hostile-bad", whose SCPD answers 404 after 1 s (the
              good one's SCPD GET waits behind it)
  didl        a good server (announced every 2 s) whose Browse answers
              depend on the ObjectID asked for:
                big        an answer of 14.5 MiB (12,000 items)
                over       an answer of 17 MiB, past the client's limit
                malformed  DIDL-Lite that is not well-formed
                long       titles of 1024 bytes and 64 KiB, a container id
                           and a URI of 1100 bytes
                more       600 items whatever was asked
                numbers    childCount 99999999999, duration 99999999:00:00
                uris       resources "file:", "/dev/sda", "rtsp:" only,
                           and one "rtsp:" before an http one
                0          one container "wide" of 10,050 children
                wide       its children, paged as asked
              anything else: an empty listing
"""
import argparse
import re
import socket
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

TYPE = "urn:schemas-upnp-org:device:MediaServer:1"
CD = "urn:schemas-upnp-org:service:ContentDirectory:1"
UDN = "hostile-0000-1111"
SSDP = ("239.255.255.250", 1900)
PORT = 8300


def device(udn, inner="", name="hostile"):
    return ("<device><deviceType>%s</deviceType><friendlyName>%s</friendlyName>"
            "<UDN>uuid:%s</UDN>%s</device>" % (TYPE, name, udn, inner))


def services(control="/ctl", scpd="/scpd.xml"):
    return ("<serviceList><service><serviceType>%s</serviceType><serviceId>x</serviceId>"
            "<SCPDURL>%s</SCPDURL><controlURL>%s</controlURL><eventSubURL>/evt</eventSubURL>"
            "</service></serviceList>" % (CD, scpd, control))


def root(dev):
    return ('<?xml version="1.0"?><root xmlns="urn:schemas-upnp-org:device-1-0">'
            "<specVersion><major>1</major><minor>0</minor></specVersion>%s</root>" % dev).encode()


SCPD = (b'<?xml version="1.0"?><scpd><actionList><action><name>Browse</name></action>'
        b"</actionList></scpd>")


BAD_UDN = "hostile-bad-2222"
WIDE = 10050


def description(case, other):
    if case == "nested":
        depth = 10000
        return (root("").replace(b"</root>", b"") + b"<device><deviceList>" * depth +
                b"</deviceList></device>" * depth + b"</root>")
    if case == "huge":
        pad = b"<x>" + b"y" * (20 * 1024 * 1024) + b"</x>"
        return root(device(UDN, services())).replace(b"</root>", pad + b"</root>")
    if case == "dupself":
        return root(device(UDN, services() + "<deviceList>%s</deviceList>" % device(UDN)))
    if case == "dupother":
        return root(device(UDN, services() + "<deviceList>%s</deviceList>" % device(other)))
    if case == "hostname":
        return root(device(UDN, services(control="http://nas.local:8300/ctl")))
    if case == "nonhttp":
        return root(device(UDN, services(control="ftp://198.18.4.1/ctl")))
    return root(device(UDN, services()))


DIDL_OPEN = ('<DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/" '
             'xmlns:dc="http://purl.org/dc/elements/1.1/" '
             'xmlns:upnp="urn:schemas-upnp-org:metadata-1-0/upnp/">')
HTTP_RES = '<res protocolInfo="http-get:*:audio/mpeg:*" size="7">http://198.18.4.1:8300/a.mp3</res>'


def item(oid, title, res=HTTP_RES, extra=""):
    return ('<item id="%s" parentID="p" restricted="1"><dc:title>%s</dc:title>'
            "<upnp:class>object.item.audioItem.musicTrack</upnp:class>%s%s</item>"
            % (oid, title, res, extra))


def didl_objects(oid):
    """The objects of folder `oid` as DIDL-Lite text, or None for a broken one."""
    if oid == "0":
        return ('<container id="wide" parentID="0" childCount="%d" restricted="1">'
                "<dc:title>wide</dc:title><upnp:class>object.container</upnp:class>"
                "</container>" % WIDE)
    if oid == "big":
        return "".join(item("b%05d" % i, "x" * 1000) for i in range(12000))
    if oid == "over":
        return item("o", "x" * (17 * 1024 * 1024))
    if oid == "long":
        return (item("t1024", "a" * 1024) + item("t64k", "b" * 65536) +
                '<container id="%s" parentID="long" childCount="1" restricted="1">'
                "<dc:title>long id</dc:title><upnp:class>object.container</upnp:class>"
                "</container>" % ("i" * 1100) +
                item("u", "long uri", res="<res>http://198.18.4.1:8300/%s</res>" % ("c" * 1100)))
    if oid == "more":
        return "".join(item("m%03d" % i, "m %d" % i) for i in range(600))
    if oid == "numbers":
        return ('<container id="n1" parentID="numbers" childCount="99999999999" restricted="1">'
                "<dc:title>huge count</dc:title><upnp:class>object.container</upnp:class>"
                "</container>" +
                item("n2", "huge duration", res='<res duration="99999999:00:00" size="5">'
                     "http://198.18.4.1:8300/d.mp3</res>"))
    if oid == "uris":
        return (item("f", "file", res="<res>file:///etc/passwd</res>") +
                item("d", "device", res="<res>/dev/sda</res>") +
                item("r", "rtsp", res="<res>rtsp://198.18.4.1/x</res>") +
                item("h", "rtsp then http", res="<res>rtsp://198.18.4.1/x</res>" + HTTP_RES))
    return ""


def browse_answer(body):
    def field(name, default=""):
        m = re.search(r"<%s>([^<]*)</%s>" % (name, name), body)
        return m.group(1) if m else default
    oid = field("ObjectID")
    total = None
    if oid == "malformed":
        didl = DIDL_OPEN + '<item id="x"><dc:title>broken</item></container>'
        returned = 1
    else:
        if oid == "wide":
            start = int(field("StartingIndex", "0") or 0)
            count = int(field("RequestedCount", "0") or 0) or WIDE
            objects = "".join(item("w%05d" % i, "w %d" % i)
                              for i in range(start, min(start + count, WIDE)))
            total = WIDE
        else:
            objects = didl_objects(oid)
        didl = DIDL_OPEN + objects + "</DIDL-Lite>"
        returned = objects.count("<item ") + objects.count("<container ")
    if total is None:
        total = returned
    return ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
            '<u:BrowseResponse xmlns:u="%s"><Result>%s</Result>'
            "<NumberReturned>%d</NumberReturned><TotalMatches>%d</TotalMatches>"
            "<UpdateID>1</UpdateID></u:BrowseResponse></s:Body></s:Envelope>"
            % (CD, escape(didl), returned, total)).encode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self):
        with self.server.log_lock:
            with open(self.server.log, "a") as f:
                f.write("%s %s\n" % (self.command, self.path))

    def send(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.note()
        case = self.server.case
        if case == "notfound":
            return self.send(404, b"<html><body>starting</body></html>")
        if case == "empty":
            return self.send(200, b"")
        if case == "siblings" and self.path == "/bad-scpd.xml":
            time.sleep(1)
            return self.send(404, b"<html><body>no</body></html>")
        if case == "siblings" and self.path == "/bad.xml":
            bad = device(BAD_UDN, services(control="/bad-ctl", scpd="/bad-scpd.xml"), "hostile-bad")
            return self.send(200, root(bad))
        if self.path == "/scpd.xml":
            if case == "stall":
                time.sleep(60)
                return
            return self.send(200, SCPD)
        body = description(case, self.server.other)
        if case == "drip":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(1)
            return
        self.send(200, body)

    def do_SUBSCRIBE(self):
        self.note()
        grant = "Second-infinite" if self.server.case == "infinite" else "Second-1"
        self.send(200, b"", [("SID", "uuid:hostile-sid"), ("TIMEOUT", grant)])

    def do_POST(self):
        self.note()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        if self.server.case != "didl":
            return self.send(500, b"")
        self.send(200, browse_answer(body), [("Content-Type", 'text/xml; charset="utf-8"')])


def notify(address, nts, udn, location=None):
    lines = ["NOTIFY * HTTP/1.1", "HOST: 239.255.255.250:1900", "NTS: " + nts]
    if nts == "ssdp:alive":
        lines += ["CACHE-CONTROL: max-age=1800", "LOCATION: " + location, "NT: " + TYPE,
                  "USN: uuid:%s::%s" % (udn, TYPE)]
    else:
        lines += ["NT: upnp:rootdevice", "USN: uuid:%s::upnp:rootdevice" % udn]
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--address", required=True)
    ap.add_argument("--case", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--other-udn", default="")
    a = ap.parse_args()
    open(a.log, "w").close()
    server = ThreadingHTTPServer((a.address, PORT), Handler)
    server.case, server.log, server.other = a.case, a.log, a.other_udn
    server.log_lock = threading.Lock()
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    location = "http://%s:%d/rootDesc.xml" % (a.address, PORT)
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    out.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(a.address))
    out.bind((a.address, 0))
    if a.case == "byebye":
        for _ in range(3):
            out.sendto(notify(a.address, "ssdp:byebye", a.other_udn), SSDP)
            time.sleep(0.2)
    else:
        if a.case == "siblings":
            bad = "http://%s:%d/bad.xml" % (a.address, PORT)
            out.sendto(notify(a.address, "ssdp:alive", BAD_UDN, bad), SSDP)
            time.sleep(0.2)
        out.sendto(notify(a.address, "ssdp:alive", UDN, location), SSDP)
    if a.case == "didl":
        while True:
            time.sleep(2)
            out.sendto(notify(a.address, "ssdp:alive", UDN, location), SSDP)
    if a.case == "stall":
        time.sleep(3)  # the SCPD GET is stalled by now
        for _ in range(3):
            out.sendto(notify(a.address, "ssdp:byebye", UDN), SSDP)
            time.sleep(0.2)
    while True:
        time.sleep(1)


if __name__ == "__main__":
    sys.exit(main())
