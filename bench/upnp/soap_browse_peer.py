#!/usr/bin/env python3
"""The plain side of the soap_browse benchmark, and its folder finder.

  soap_browse_peer.py find URL TITLE COUNT
      prints the id of the container titled TITLE once it holds COUNT
      children (searched breadth first from "0"); exits 1 after 600 s
  soap_browse_peer.py run URL OBJECT PAGES PER_PAGE
      the PAGES Browse POSTs with http.client on one connection (reopened
      when the server closes it), each envelope parsed with xml.etree and
      its Result taken; prints the seconds and the Result bytes
  soap_browse_peer.py fetch URL OBJECT START:COUNT,...
      a bare fetch of the pages listed: the Browse POSTs the same way, each
      answer read whole and not parsed; prints the seconds, the answer bytes
      and the TotalMatches of the last answer (read after the timing)
"""
import http.client
import re
import sys
import time
import urllib.parse
import xml.etree.ElementTree as ET

from browse_soap import BODY, HEADERS

DIDL = "{urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/}"
DC = "{http://purl.org/dc/elements/1.1/}"


class Client:
    def __init__(self, url):
        u = urllib.parse.urlsplit(url)
        self.host, self.port, self.path = u.hostname, u.port or 80, u.path
        self.conn = None

    def post(self, oid, start, count):
        """The answer's body, unparsed."""
        body = BODY.format(oid=oid, start=start, count=count).encode()
        for attempt in range(2):
            if self.conn is None:
                self.conn = http.client.HTTPConnection(self.host, self.port, timeout=30)
            try:
                self.conn.request("POST", self.path, body=body, headers=HEADERS)
                r = self.conn.getresponse()
                data = r.read()
                if r.will_close:
                    self.conn.close()
                    self.conn = None
                if r.status != 200:
                    raise RuntimeError("status %d" % r.status)
                return data
            except (http.client.HTTPException, ConnectionError):
                self.conn = None
                if attempt:
                    raise

    def browse(self, oid, start, count):
        env = ET.fromstring(self.post(oid, start, count))
        response = env.find(".//{urn:schemas-upnp-org:service:ContentDirectory:1}"
                            "BrowseResponse")
        if response is None:
            raise RuntimeError("no BrowseResponse")
        return (response.find("Result").text or "",
                int(response.find("TotalMatches").text))


def find(url, title, count):
    c = Client(url)
    end = time.time() + 600
    while time.time() < end:
        queue = ["0"]
        seen = 0
        while queue and seen < 200:
            oid = queue.pop(0)
            seen += 1
            try:
                result, total = c.browse(oid, 0, 100)
            except Exception:
                break
            for cont in ET.fromstring(result).findall(DIDL + "container"):
                name = cont.find(DC + "title").text
                cid = cont.get("id")
                if name == title:
                    _, n = c.browse(cid, 0, 1)
                    if n == count:
                        print(cid)
                        return 0
                queue.append(cid)
        time.sleep(1)
    return 1


def run(url, oid, pages, per_page):
    c = Client(url)
    t0 = time.perf_counter()
    size = 0
    for i in range(pages):
        result, _ = c.browse(oid, i * per_page, per_page)
        size += len(result)
    print("%.6f %d" % (time.perf_counter() - t0, size))
    return 0


def fetch(url, oid, pages):
    c = Client(url)
    wanted = [tuple(int(n) for n in p.split(":")) for p in pages.split(",")]
    bodies = []
    t0 = time.perf_counter()
    for start, count in wanted:
        bodies.append(c.post(oid, start, count))
    seconds = time.perf_counter() - t0
    total = re.search(rb"<TotalMatches>(\d+)</TotalMatches>", bodies[-1])
    print("%.6f %d %d" % (seconds, sum(len(b) for b in bodies), int(total.group(1)) if total else -1))
    return 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "find":
        return find(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    if len(sys.argv) == 5 and sys.argv[1] == "fetch":
        return fetch(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) == 6 and sys.argv[1] == "run":
        return run(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
