#!/usr/bin/env python3
"""The GUPnP side of the paged_browse benchmark.

  paged_browse_gupnp.py IFACE OBJECT START:COUNT,... [LOCATION]
      finds the ContentDirectory on IFACE with GUPnP's control point (of
      the device whose description URL starts with LOCATION), then
      sends one Browse action per page listed (StartingIndex and
      RequestedCount) for the children of OBJECT, one after another, each
      Result parsed by GUPnP-AV's DIDL-Lite parser into objects; prints
      the seconds of the Browse loop and the objects parsed
  paged_browse_gupnp.py --check
      exits with 0 when the bindings load
"""
import sys
import time

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GUPnPAV", "1.0")
from gi.repository import GLib, GObject, GUPnP, GUPnPAV  # noqa: E402

CDS = "urn:schemas-upnp-org:service:ContentDirectory:1"


def value(gtype, v):
    g = GObject.Value(gtype)
    if gtype == GObject.TYPE_STRING:
        g.set_string(v)
    else:
        g.set_uint(v)
    return g


def main():
    if sys.argv[1:] == ["--check"]:
        return 0
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    iface, oid = sys.argv[1], sys.argv[2]
    pages = [tuple(int(n) for n in p.split(":")) for p in sys.argv[3].split(",")]
    location = sys.argv[4] if len(sys.argv) == 5 else ""
    ctx = GUPnP.Context.new(iface, 0)
    cp = GUPnP.ControlPoint.new(ctx, CDS)
    found = []
    loop = GLib.MainLoop()

    def available(_cp, proxy):
        if proxy.get_location().startswith(location):
            found.append(proxy)
            loop.quit()

    cp.connect("service-proxy-available", available)
    cp.set_active(True)
    GLib.timeout_add_seconds(30, loop.quit)
    loop.run()
    if not found:
        print("no ContentDirectory found", file=sys.stderr)
        return 1
    proxy = found[0]
    parser = GUPnPAV.DIDLLiteParser()
    objects = [0]
    parser.connect("object-available", lambda _p, _o: objects.__setitem__(0, objects[0] + 1))
    names = ["ObjectID", "BrowseFlag", "Filter", "StartingIndex", "RequestedCount", "SortCriteria"]
    t0 = time.perf_counter()
    for start, count in pages:
        values = [value(GObject.TYPE_STRING, oid),
                  value(GObject.TYPE_STRING, "BrowseDirectChildren"),
                  value(GObject.TYPE_STRING, "*"),
                  value(GObject.TYPE_UINT, start),
                  value(GObject.TYPE_UINT, count),
                  value(GObject.TYPE_STRING, "")]
        action = GUPnP.ServiceProxyAction.new_from_list("Browse", names, values)
        proxy.call_action(action, None)
        ok, results = action.get_result_list(["Result"], [GObject.TYPE_STRING])
        if not ok:
            return 1
        parser.parse_didl(results[0])
    print("%.6f %d" % (time.perf_counter() - t0, objects[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
