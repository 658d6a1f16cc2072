#!/usr/bin/env python3
"""The plain client of the webclient_fetch benchmark: the same Browse POSTs
with python's http.client on one connection (reopened when the server
closes it). Prints the seconds taken, the bytes received and the number of
connections opened.

  webclient_fetch_peer.py --host H --port P --path CONTROL --object ID --pages N --count C
"""
import argparse
import http.client
import sys
import time

from browse_soap import BODY, HEADERS



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--path", default="/ctl/ContentDir")
    ap.add_argument("--object", required=True)
    ap.add_argument("--pages", type=int, required=True)
    ap.add_argument("--count", type=int, required=True)
    a = ap.parse_args()
    bodies = [BODY.format(oid=a.object, start=i * a.count, count=a.count).encode()
              for i in range(a.pages)]
    conn = http.client.HTTPConnection(a.host, a.port, timeout=30)
    total = 0
    connections = 0
    t0 = time.perf_counter()
    for body in bodies:
        if conn.sock is None:
            connections += 1  # the first, or the server closed the last one
        conn.request("POST", a.path, body=body, headers=HEADERS)
        r = conn.getresponse()
        data = r.read()
        if r.status != 200:
            print("status %d" % r.status, file=sys.stderr)
            return 1
        total += len(data)
    seconds = time.perf_counter() - t0
    conn.close()
    print("%.6f %d %d" % (seconds, total, connections))
    return 0


if __name__ == "__main__":
    sys.exit(main())
