#!/usr/bin/env python3
"""What python's xml.etree reads from a Browse answer's DIDL-Lite.

  didl_oracle.py ANSWER DIDL_OUT

ANSWER is a whole SOAP Browse answer (its Result is taken) or bare
DIDL-Lite. The DIDL-Lite text goes to DIDL_OUT; one line per object goes to
standard output, in document order, fields separated by tabs:
  tag id title class childCount uri size duration
where uri is the first resource with an absolute http URL ("" when none),
size its size attribute and duration its duration in whole seconds (-1 when
absent), childCount that of a container (0 when absent or an item).
"""
import re
import sys
import xml.etree.ElementTree as ET

DIDL = "{urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/}"
DC = "{http://purl.org/dc/elements/1.1/}"
UPNP = "{urn:schemas-upnp-org:metadata-1-0/upnp/}"


def leading(text):
    m = re.match(r"\s*(\d*)", text)
    return int(m.group(1)) if m.group(1) else 0


def seconds(text):
    if text is None:
        return -1
    total = 0
    for field in text.split(":"):
        total = total * 60 + leading(field)
    return total


def main():
    raw = open(sys.argv[1], "rb").read()
    root = ET.fromstring(raw)
    if root.tag != DIDL + "DIDL-Lite":
        result = root.find(".//Result")
        text = result.text or ""
        root = ET.fromstring(text.encode("utf-8"))
    else:
        text = raw.decode("utf-8")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)
    for o in root:
        tag = o.tag[len(DIDL):]
        title = o.find(DC + "title")
        cls = o.find(UPNP + "class")
        child = leading(o.get("childCount", "")) if tag == "container" else 0
        uri, size, duration = "", -1, -1
        for res in o.findall(DIDL + "res"):
            target = (res.text or "")
            if target[:7].lower() == "http://" and len(target) > 7:
                uri = target
                size = int(res.get("size")) if res.get("size") is not None else -1
                duration = seconds(res.get("duration"))
                break
        print("\t".join([tag, o.get("id", ""), title.text or "" if title is not None else "",
                         cls.text or "" if cls is not None else "", str(child), uri, str(size),
                         str(duration)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
