#!/usr/bin/env python3
"""Captures the HTTP and XML fixtures of the UPnP stack's tests from real peers.

  python3 tools/upnp/capture_fixtures.py [--out tests/fixtures/upnp]

Needs root (a network namespace), curl, ffmpeg, python3, socat, minidlna and gerbera.

  python3 tools/upnp/capture_fixtures.py --mscp   (only the control point's seeds)
  python3 tools/upnp/capture_fixtures.py --browse (only the Browse answers)

Besides http/ and xml/ it writes the fuzz seeds of the network layer:
webclient/ (whole responses and requests as received, each behind the nine
control bytes of webclient_response_fuzz: side and callback behaviour, then
eight piece lengths) and ssdp/ (datagrams received with socat), and those of
the control point: mscp/desc/ (descriptions), mscp/scpd/ (every SCPD of each
server), mscp/soap/ (Browse answers behind one byte that picks the status and
the sink of soap_response_fuzz; a Browse of an unknown id gives the server's
fault) and mscp/gena/ (the initial NOTIFY body of a subscription), plus a few
hand-written hostile cases. browse/ holds the Browse answers (HTTP bodies) of
every folder of minidlna, gerbera and rygel (rygel when installed), for the
DIDL-Lite oracle test.
Everything runs on 127.0.0.1 or inside a namespace made here with a veth pair
in 198.18.0.0/15; the servers and the namespace are removed at the end.
"""
import argparse
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import xml.sax.saxutils

# The servers and the client sit in two namespaces joined by a veth pair: a
# datagram from an address of the receiving namespace itself would be dropped.
NS_SERVER = "kvupnpcap%d-s" % os.getpid()
NS_CLIENT = "kvupnpcap%d-c" % os.getpid()
SERVER_IP = "198.18.0.1"
CLIENT_IP = "198.18.0.2"
MINIDLNA_PORT = 8200
GERBERA_PORT = 49494
RYGEL_PORT = 49600
SSDP = ("239.255.255.250", 1900)

BROWSE = """<?xml version="1.0" encoding="utf-8"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1"><ObjectID>{oid}</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex><RequestedCount>50</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>
"""

MSEARCH = (b"M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
           b"MX: 2\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n")


def run(argv, **kw):
    return subprocess.run(argv, check=True, timeout=60, **kw)


def in_ns(argv, ns=NS_CLIENT):
    return ["ip", "netns", "exec", ns] + argv


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("wrote", path, len(data), "bytes")


def webclient_seed(out, name, data, server=False, consume=True, pieces=()):
    """A seed of webclient_response_fuzz: control byte, 8 piece lengths, data."""
    control = (1 if server else 0) | (2 if consume else 0)
    lengths = [min(255, n) for n in (list(pieces) + [0] * 8)[:8]]
    write(os.path.join(out, "webclient", name), bytes([control] + lengths) + data)


def split_datagrams(raw):
    """Datagrams received back to back: each ends with an empty line."""
    out = []
    for part in raw.split(b"\r\n\r\n"):
        if part.strip():
            out.append(part + b"\r\n\r\n")
    return out


def socat_ssdp(seconds, send=None):
    """socat inside the client namespace: NOTIFYs on 1900, or the answers to `send`."""
    if send is None:
        argv = ["socat", "-u", "-T", str(seconds),
                "UDP4-RECV:1900,reuseaddr,ip-add-membership=239.255.255.250:" + CLIENT_IP,
                "STDOUT"]
        stdin = subprocess.DEVNULL
    else:
        argv = ["socat", "-t", str(seconds), "-T", str(seconds), "-",
                "UDP4-DATAGRAM:239.255.255.250:1900,bind=%s:0,ip-multicast-if=%s" %
                (CLIENT_IP, CLIENT_IP)]
        stdin = subprocess.PIPE
    p = subprocess.Popen(["timeout", str(seconds + 5)] + in_ns(argv), stdin=stdin,
                         stdout=subprocess.PIPE)
    if send is not None:
        p.stdin.write(send)
        p.stdin.close()
        p.stdin = None  # communicate() reads only
    return p


def socat_datagrams(proc):
    out, _ = proc.communicate(timeout=60)
    return split_datagrams(out)


def write_case_seeds(out):
    """Framing cases the captured peers do not show, written by hand."""
    cases = {
        "case_chunked_trailers": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 b"5;ext=1\r\nhello\r\n0\r\nX-Sum: 1\r\n\r\n",
        "case_interim": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
        "case_204_length": b"HTTP/1.1 204 No Content\r\nContent-Length: 4\r\n\r\n"
                           b"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
        "case_http10_close": b"HTTP/1.0 200 OK\r\n\r\nuntil the connection ends",
        "case_no_length_11": b"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n",
    }
    for name, data in cases.items():
        webclient_seed(out, name + ".bin", data, pieces=(7, 1, 13))
        webclient_seed(out, name + "_waiting.bin", data, consume=False)


def split_http(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    return head + b"\r\n\r\n", body


def soap_seed(out, name, body, status_index=0, sink=0):
    """A seed of soap_response_fuzz: one byte (status index + 6 * sink), the body."""
    write(os.path.join(out, "mscp", "soap", name), bytes([status_index + 6 * sink]) + body)


def write_mscp_hand_seeds(out):
    """Hostile cases written by hand: deep nesting, repeated UDNs, bad URLs."""
    dev = ("<device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
           "<UDN>uuid:%s</UDN>%s</device>")
    svc = ("<serviceList><service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1"
           "</serviceType><SCPDURL>%s</SCPDURL><controlURL>%s</controlURL>"
           "<eventSubURL>/evt</eventSubURL></service></serviceList>")
    root = "<?xml version=\"1.0\"?><!-- c --><root>%s</root>"
    nested = ""
    for i in range(200):
        nested = dev % ("deep-%04d" % i, "<deviceList>%s</deviceList>" % nested if nested else "")
    cases = {
        "hand_nested.xml": root % nested,
        "hand_repeated_udn.xml": root % (dev % ("same-1", "<deviceList>%s</deviceList>" %
                                                (dev % ("same-1", "")))),
        "hand_hostname.xml": root % (dev % ("host-1", svc % ("/s.xml", "http://nas.local/ctl"))),
        "hand_urlbase.xml": root % ("<URLBase>http://198.18.0.1:9/a/b</URLBase>" +
                                    dev % ("base-1", svc % ("../s.xml", "//198.18.0.2:7/c?x#y"))),
    }
    for name, text in cases.items():
        write(os.path.join(out, "mscp", "desc", name), text.encode())
    soap_seed(out, "hand_mscp_error.bin",
              b"<s:Envelope><s:Body><s:Fault><detail><MSCP_Erro><errorCode>720</errorCode>"
              b"</MSCP_Erro></detail></s:Fault></s:Body></s:Envelope>", status_index=4)
    soap_seed(out, "hand_update_id.bin",
              b"<s:Envelope><s:Body><u:GetSystemUpdateIDResponse><Id>7</Id>"
              b"</u:GetSystemUpdateIDResponse></s:Body></s:Envelope>", sink=1)
    soap_seed(out, "hand_sort_caps.bin",
              b"<s:Envelope><s:Body><u:GetSortCapabilitiesResponse><SortCaps>dc:title</SortCaps>"
              b"</u:GetSortCapabilitiesResponse></s:Body></s:Envelope>", sink=2)
    write(os.path.join(out, "mscp", "gena", "hand_two_properties.xml"),
          b"<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property>"
          b"<SystemUpdateID>3</SystemUpdateID></e:property><e:property><ContainerUpdateIDs>0,1"
          b"</ContainerUpdateIDs><TransferIDs></TransferIDs></e:property></e:propertyset>")


NOTIFY_LISTENER = """
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[1], int(sys.argv[2])))
s.listen(4)
s.settimeout(15)
c, _ = s.accept()
c.settimeout(15)
data = b""
try:
    while b"\\r\\n\\r\\n" not in data:
        piece = c.recv(65536)
        if not piece:
            sys.exit(1)
        data += piece
except socket.timeout:
    sys.exit(1)
head, _, body = data.partition(b"\\r\\n\\r\\n")
length = 0
for line in head.split(b"\\r\\n"):
    if line.lower().startswith(b"content-length:"):
        length = int(line.split(b":")[1])
while len(body) < length:
    body += c.recv(65536)
c.sendall(b"HTTP/1.1 200 OK\\r\\nContent-Length: 0\\r\\n\\r\\n")
open(sys.argv[3], "wb").write(body)
"""


def capture_mscp_server(work, out, name, base, desc_path, control, event):
    """The control point's seeds from one running server."""
    desc = split_http(curl([base + desc_path]))[1]
    write(os.path.join(out, "mscp", "desc", name + "_desc.xml"), desc)
    for i, path in enumerate(sorted(set(
            p.decode() for p in __import__("re").findall(rb"<SCPDURL>([^<]*)</SCPDURL>", desc)))):
        url = path if path.startswith("http") else base + ("" if path.startswith("/") else "/") + path
        write(os.path.join(out, "mscp", "scpd", "%s_%d.xml" % (name, i)), split_http(curl([url]))[1])
    soap_seed(out, name + "_browse_root.bin", split_http(browse(base + control, "0"))[1])
    soap_seed(out, name + "_browse_unknown.bin",
              split_http(browse(base + control, "no-such-id"))[1], status_index=4)
    body = os.path.join(work, name + "_notify.xml")
    listener = subprocess.Popen(in_ns(["python3", "-c", NOTIFY_LISTENER, CLIENT_IP, "47990", body]))
    time.sleep(0.5)
    curl(["-X", "SUBSCRIBE", "-H", "NT: upnp:event", "-H", "TIMEOUT: Second-180",
          "-H", "CALLBACK: <http://%s:47990/evt>" % CLIENT_IP, base + event])
    # minidlna writes its event once its loop wakes up: a few requests wake it.
    for _ in range(40):
        if listener.poll() is not None:
            break
        curl([base + desc_path])
        time.sleep(0.25)
    listener.wait(timeout=40)
    if not os.path.exists(body):
        print("no NOTIFY from", name, "in time: its gena seed is not written")
        return
    with open(body, "rb") as f:
        write(os.path.join(out, "mscp", "gena", name + "_notify.xml"), f.read())


def capture_mscp(work, out):
    """Runs minidlna and gerbera in a namespace pair for the control point's seeds."""
    media = os.path.join(work, "media")
    make_media(media)
    make_namespaces()
    procs = []
    try:
        conf = os.path.join(work, "minidlna.conf")
        os.makedirs(os.path.join(work, "mdb"))
        with open(conf, "w") as f:
            f.write("media_dir=%s\ndb_dir=%s\nlog_dir=%s\nport=%d\nnetwork_interface=kva\n"
                    "friendly_name=kvtest\ninotify=no\n" %
                    (media, os.path.join(work, "mdb"), os.path.join(work, "mdb"), MINIDLNA_PORT))
        procs.append(subprocess.Popen(in_ns(["minidlnad", "-d", "-f", conf, "-P",
                                             os.path.join(work, "minidlna.pid")], NS_SERVER),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        base = "http://%s:%d" % (SERVER_IP, MINIDLNA_PORT)
        wait_for(lambda: browse(base + "/ctl/ContentDir", "64"), lambda r: b"<NumberReturned>3<" in r)
        capture_mscp_server(work, out, "minidlna", base, "/rootDesc.xml", "/ctl/ContentDir",
                            "/evt/ContentDir")
        home = os.path.join(work, "gerbera")
        os.makedirs(home)
        procs.append(subprocess.Popen(in_ns(["gerbera", "--home", home, "--interface", "kva",
                                             "--port", str(GERBERA_PORT), "--add", media],
                                            NS_SERVER),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        base = "http://%s:%d" % (SERVER_IP, GERBERA_PORT)
        wait_for(lambda: browse(base + "/upnp/control/cds", "0"), lambda r: b"<NumberReturned>4<" in r)
        capture_mscp_server(work, out, "gerbera", base, "/description.xml", "/upnp/control/cds",
                            "/upnp/event/cds")
    finally:
        stop_all(procs)


def stop_all(procs):
    """Stops the servers, then removes the namespace pair."""
    for p in procs:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    subprocess.run(["ip", "netns", "del", NS_SERVER])
    subprocess.run(["ip", "netns", "del", NS_CLIENT])


def make_namespaces():
    for args in (["netns", "add", NS_SERVER], ["netns", "add", NS_CLIENT],
                 ["netns", "exec", NS_SERVER, "sysctl", "-q", "-w",
                  "net.ipv6.conf.all.disable_ipv6=1", "net.ipv6.conf.default.disable_ipv6=1"],
                 ["netns", "exec", NS_CLIENT, "sysctl", "-q", "-w",
                  "net.ipv6.conf.all.disable_ipv6=1", "net.ipv6.conf.default.disable_ipv6=1"],
                 ["-n", NS_SERVER, "link", "set", "lo", "up"],
                 ["-n", NS_CLIENT, "link", "set", "lo", "up"],
                 ["-n", NS_SERVER, "link", "add", "kva", "type", "veth", "peer", "name", "kvb",
                  "netns", NS_CLIENT],
                 ["-n", NS_SERVER, "addr", "add", SERVER_IP + "/24", "dev", "kva"],
                 ["-n", NS_CLIENT, "addr", "add", CLIENT_IP + "/24", "dev", "kvb"],
                 ["-n", NS_SERVER, "link", "set", "kva", "up"],
                 ["-n", NS_CLIENT, "link", "set", "kvb", "up"]):
        run(["ip"] + args)


def make_media(folder):
    os.makedirs(folder)
    ff = ["ffmpeg", "-v", "error", "-y"]
    run(ff + ["-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-metadata", "title=Tone A",
              "-metadata", "artist=Kv Test", "-metadata", "album=Kv Album",
              os.path.join(folder, "tone.mp3")])
    run(ff + ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-pix_fmt",
              "yuv420p", "-metadata", "title=Test Card & <Co>", os.path.join(folder, "card.mp4")])
    run(ff + ["-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1",
              os.path.join(folder, "still.jpg")])


def capture_local(work, out):
    """curl's request and python3 http.server's answers, on 127.0.0.1."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    curl = subprocess.Popen(["curl", "-s", "-o", "/dev/null", "--max-time", "5",
                             "-H", "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"",
                             "http://127.0.0.1:%d/rootDesc.xml" % port])
    conn, _ = listener.accept()
    conn.settimeout(5)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    conn.sendall(b"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n")
    conn.close()
    curl.wait(timeout=10)
    listener.close()
    write(os.path.join(out, "http", "curl_get.http"), data)
    webclient_seed(out, "request_curl_get.bin", data, server=True)
    for name, extra in (("request_curl_chunked.bin",
                         ["-H", "Transfer-Encoding: chunked", "--data-binary", "chunked body"]),
                        ("request_curl_expect.bin",
                         ["-H", "Expect: 100-continue", "--data-binary", "expected body"])):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        curl = subprocess.Popen(["curl", "-s", "-o", "/dev/null", "--max-time", "5",
                                 "--expect100-timeout", "0.2"] + extra +
                                ["http://127.0.0.1:%d/dev/desc.xml" % port])
        conn, _ = listener.accept()
        conn.settimeout(2)
        data = b""
        try:
            while True:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
                if data.endswith(b"0\r\n\r\n") or data.endswith(b"body"):
                    break
        except socket.timeout:
            pass
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
        conn.close()
        curl.wait(timeout=10)
        listener.close()
        webclient_seed(out, name, data, server=True, pieces=(40, 3))

    site = os.path.join(work, "site")
    os.makedirs(site)
    with open(os.path.join(site, "desc.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<root xmlns="urn:schemas-upnp-org:device-1-0"><device>'
                '<friendlyName>python</friendlyName></device></root>\n')
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                               str(port)], cwd=site, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        for name, path in (("python_http10_200.http", "/desc.xml"),
                           ("python_http10_404.http", "/missing.xml")):
            for _ in range(100):
                try:
                    s = socket.create_connection(("127.0.0.1", port), timeout=5)
                    break
                except OSError:
                    time.sleep(0.05)
            s.sendall(("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % path).encode())
            raw = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                raw += chunk
            s.close()
            write(os.path.join(out, "http", name), raw)
            webclient_seed(out, name.replace(".http", ".bin"), raw, pieces=(17, 1))
    finally:
        server.terminate()
        server.wait(timeout=10)


def ssdp_listen(seconds, send=None):
    """Runs inside the namespace: prints each datagram seen as hex lines."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if send is None:
        s.bind(("", SSDP[1]))
        mreq = struct.pack("4s4s", socket.inet_aton(SSDP[0]), socket.inet_aton(CLIENT_IP))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    else:
        s.bind((CLIENT_IP, 0))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(CLIENT_IP))
        s.sendto(send, SSDP)
    s.settimeout(0.5)
    end = time.time() + seconds
    while time.time() < end:
        try:
            data, _ = s.recvfrom(65536)
        except socket.timeout:
            continue
        print(data.hex(), flush=True)


def ssdp_capture(seconds, send=None):
    argv = in_ns([sys.executable, os.path.abspath(__file__), "--ssdp-listen", str(seconds)])
    if send is not None:
        argv.append("--send")
    return subprocess.Popen(argv, stdout=subprocess.PIPE, text=True)


def datagrams(proc):
    out, _ = proc.communicate(timeout=60)
    return [bytes.fromhex(line) for line in out.split()]


def curl(argv):
    return run(in_ns(["curl", "-s", "-i", "--raw", "--max-time", "5"] + argv),
               stdout=subprocess.PIPE).stdout


def browse(url, oid):
    return curl(["-X", "POST", "-H", 'Content-Type: text/xml; charset="utf-8"',
                 "-H", 'SOAPACTION: "urn:schemas-upnp-org:service:ContentDirectory:1#Browse"',
                 "--data-binary", BROWSE.format(oid=oid), url])


def didl_of(body):
    start = body.find(b"<Result>")
    end = body.find(b"</Result>")
    if start < 0 or end < 0:
        return b""
    text = body[start + 8:end].decode("utf-8")
    return xml.sax.saxutils.unescape(text, {"&quot;": '"', "&apos;": "'"}).encode("utf-8")


def wait_for(fetch, good, seconds=20):
    end = time.time() + seconds
    raw = b""
    while time.time() < end:
        try:
            raw = fetch()
            if good(raw):
                return raw
        except subprocess.CalledProcessError:
            pass
        time.sleep(0.3)
    raise RuntimeError("peer did not answer in time")


def capture_servers(work, out):
    media = os.path.join(work, "media")
    make_media(media)
    make_namespaces()
    procs = []
    try:
        notify = ssdp_capture(4)
        time.sleep(0.5)
        conf = os.path.join(work, "minidlna.conf")
        os.makedirs(os.path.join(work, "mdb"))
        with open(conf, "w") as f:
            f.write("media_dir=%s\ndb_dir=%s\nlog_dir=%s\nport=%d\nnetwork_interface=kva\n"
                    "friendly_name=kvtest\ninotify=no\n" %
                    (media, os.path.join(work, "mdb"), os.path.join(work, "mdb"), MINIDLNA_PORT))
        procs.append(subprocess.Popen(in_ns(["minidlnad", "-d", "-f", conf, "-P",
                                             os.path.join(work, "minidlna.pid")], NS_SERVER),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        base = "http://%s:%d" % (SERVER_IP, MINIDLNA_PORT)
        desc = wait_for(lambda: curl([base + "/rootDesc.xml"]), lambda r: b"</root>" in r)
        seen = datagrams(notify)
        alive = [d for d in seen if d.startswith(b"NOTIFY") and b"ssdp:alive" in d]
        if alive:
            write(os.path.join(out, "http", "ssdp_notify_minidlna.http"), alive[0])
        search = ssdp_capture(3, send=MSEARCH)
        answers = datagrams(search)
        write(os.path.join(out, "http", "ssdp_msearch.http"), MSEARCH)
        if answers:
            write(os.path.join(out, "http", "ssdp_msearch_answer_minidlna.http"), answers[0])
        write(os.path.join(out, "http", "minidlna_desc.http"), desc)
        write(os.path.join(out, "xml", "minidlna_desc.xml"), split_http(desc)[1])
        scpd = curl([base + "/ContentDir.xml"])
        write(os.path.join(out, "xml", "minidlna_contentdir_scpd.xml"), split_http(scpd)[1])
        answer = wait_for(lambda: browse(base + "/ctl/ContentDir", "64"),
                          lambda r: b"<NumberReturned>3<" in r)
        write(os.path.join(out, "http", "minidlna_browse.http"), split_http(answer)[0])
        write(os.path.join(out, "xml", "minidlna_browse.xml"), split_http(answer)[1])
        write(os.path.join(out, "xml", "minidlna_didl.xml"), didl_of(split_http(answer)[1]))

        home = os.path.join(work, "gerbera")
        os.makedirs(home)
        procs.append(subprocess.Popen(in_ns(["gerbera", "--home", home, "--interface", "kva",
                                             "--port", str(GERBERA_PORT), "--add", media],
                                            NS_SERVER),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        base = "http://%s:%d" % (SERVER_IP, GERBERA_PORT)
        desc = wait_for(lambda: curl([base + "/description.xml"]), lambda r: b"</root>" in r)
        write(os.path.join(out, "http", "gerbera_desc.http"), split_http(desc)[0])
        write(os.path.join(out, "xml", "gerbera_desc.xml"), split_http(desc)[1])
        scpd = curl([base + "/cds.xml"])
        write(os.path.join(out, "xml", "gerbera_cds_scpd.xml"), split_http(scpd)[1])
        answer = wait_for(lambda: browse(base + "/upnp/control/cds", "0"),
                          lambda r: b"<NumberReturned>4<" in r)
        write(os.path.join(out, "xml", "gerbera_browse.xml"), split_http(answer)[1])
        write(os.path.join(out, "xml", "gerbera_didl.xml"), didl_of(split_http(answer)[1]))

        # Whole answers for the web client's fuzz seeds.
        for name, url in (("minidlna_desc", "http://%s:%d/rootDesc.xml" % (SERVER_IP, MINIDLNA_PORT)),
                          ("minidlna_scpd", "http://%s:%d/ContentDir.xml" % (SERVER_IP, MINIDLNA_PORT)),
                          ("gerbera_desc", base + "/description.xml"),
                          ("gerbera_scpd", base + "/cds.xml")):
            webclient_seed(out, name + ".bin", curl([url]), pieces=(100, 1, 1, 250))
        webclient_seed(out, "minidlna_browse.bin",
                       browse("http://%s:%d/ctl/ContentDir" % (SERVER_IP, MINIDLNA_PORT), "64"),
                       consume=False, pieces=(200, 255, 255))
        webclient_seed(out, "gerbera_browse.bin", browse(base + "/upnp/control/cds", "0"),
                       pieces=(50,))

        # SSDP datagrams as socat receives them.
        search = socat_ssdp(3, send=MSEARCH)
        for i, d in enumerate(socat_datagrams(search)):
            write(os.path.join(out, "ssdp", "answer_%d.bin" % i), d)
        notify = socat_ssdp(6)
        time.sleep(0.5)
        procs[0].send_signal(signal.SIGTERM)  # minidlna says bye-bye
        procs[0].wait(timeout=10)
        restart = subprocess.Popen(in_ns(["minidlnad", "-d", "-f", conf, "-P",
                                          os.path.join(work, "minidlna2.pid")], NS_SERVER),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs[0] = restart
        seen = socat_datagrams(notify)
        kept = {}
        for d in seen:
            nts = b"byebye" if b"ssdp:byebye" in d else b"alive"
            nt = d.split(b"NT:")[1].split(b"\r\n")[0].strip() if b"NT:" in d else b"none"
            kept.setdefault((nts, nt), d)
        for i, d in enumerate(kept.values()):
            write(os.path.join(out, "ssdp", "notify_%d.bin" % i), d)
    finally:
        stop_all(procs)


def browse_tree(out, name, control, limit=12):
    """The answers of the root and its folders, breadth first, as browse/NAME_N.xml."""
    queue, n = ["0"], 0
    while queue and n < limit:
        oid = queue.pop(0)
        body = split_http(browse(control, oid))[1]
        write(os.path.join(out, "browse", "%s_%02d.xml" % (name, n)), body)
        n += 1
        didl = didl_of(body).decode("utf-8")
        for part in didl.split("<container ")[1:]:
            start = part.find('id="') + 4
            queue.append(xml.sax.saxutils.unescape(part[start:part.find('"', start)],
                                                   {"&quot;": '"', "&apos;": "'"}))


def rygel_conf(media):
    return ("[general]\nupnp-enabled=true\ninterface=kva\nport=%d\nenable-transcoding=false\n"
            "[MediaExport]\nenabled=true\nuris=%s\ntitle=kvrygel\n[External]\nenabled=false\n"
            "[MPRIS]\nenabled=false\n[Tracker]\nenabled=false\n[Tracker3]\nenabled=false\n"
            "[LMS]\nenabled=false\n[Playbin]\nenabled=false\n" % (RYGEL_PORT, media))


def capture_browse(work, out):
    """Browse answers of every folder of minidlna, gerbera and rygel."""
    media = os.path.join(work, "bmedia")
    make_media(media)
    os.makedirs(os.path.join(media, "Sub"))
    shutil.copy(os.path.join(media, "tone.mp3"), os.path.join(media, "Sub", "again.mp3"))
    make_namespaces()
    procs = []
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    try:
        db = os.path.join(work, "bdb")
        os.makedirs(db)
        conf = os.path.join(work, "bminidlna.conf")
        with open(conf, "w") as f:
            f.write("media_dir=%s\ndb_dir=%s\nlog_dir=%s\nport=%d\nnetwork_interface=kva\n"
                    "friendly_name=kvtest\ninotify=no\n" % (media, db, db, MINIDLNA_PORT))
        procs.append(subprocess.Popen(in_ns(["minidlnad", "-d", "-f", conf, "-P",
                                             os.path.join(work, "bminidlna.pid")], NS_SERVER),
                                      **quiet))
        home = os.path.join(work, "bgerbera")
        os.makedirs(home)
        procs.append(subprocess.Popen(in_ns(["gerbera", "--home", home, "--interface", "kva",
                                             "--port", str(GERBERA_PORT), "--add", media],
                                            NS_SERVER), **quiet))
        servers = [("minidlna", "http://%s:%d/ctl/ContentDir" % (SERVER_IP, MINIDLNA_PORT),
                    "64", b"<NumberReturned>4<"),
                   ("gerbera", "http://%s:%d/upnp/control/cds" % (SERVER_IP, GERBERA_PORT),
                    "0", b"<NumberReturned>4<")]
        if shutil.which("rygel"):
            rhome = os.path.join(work, "brygel")
            os.makedirs(rhome)
            with open(os.path.join(rhome, "rygel.conf"), "w") as f:
                f.write(rygel_conf(media))
            procs.append(subprocess.Popen(in_ns(["env", "HOME=" + rhome, "XDG_CACHE_HOME=" + rhome,
                                                 "XDG_CONFIG_HOME=" + rhome, "rygel"], NS_SERVER),
                                          **quiet))
            servers.append(("rygel", "http://%s:%d/Control/MediaExport/RygelContentDirectory" %
                            (SERVER_IP, RYGEL_PORT), "0", b"<NumberReturned>"))
        for name, control, ready, good in servers:
            # Counts change until each server's first scan is done.
            wait_for(lambda: browse(control, ready), lambda r: good in r, 60)
            time.sleep(2)
            browse_tree(out, name, control)
    finally:
        stop_all(procs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                  "tests", "fixtures", "upnp"))
    ap.add_argument("--ssdp-listen", type=float)
    ap.add_argument("--send", action="store_true")
    ap.add_argument("--mscp", action="store_true", help="only the control point's seeds")
    ap.add_argument("--browse", action="store_true", help="only the Browse answers")
    a = ap.parse_args()
    if a.ssdp_listen:
        ssdp_listen(a.ssdp_listen, MSEARCH if a.send else None)
        return
    for tool in ("curl", "ffmpeg", "minidlnad", "gerbera", "ip", "socat", "timeout"):
        if not shutil.which(tool):
            sys.exit("missing: " + tool)
    work = tempfile.mkdtemp(prefix="kvupnp-capture-")
    try:
        if a.browse:
            capture_browse(work, a.out)
            return
        write_mscp_hand_seeds(a.out)
        if a.mscp:
            capture_mscp(work, a.out)
            return
        write_case_seeds(a.out)
        capture_local(work, a.out)
        capture_servers(work, a.out)
        capture_mscp(work, a.out)
        capture_browse(work, a.out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
