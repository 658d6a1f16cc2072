#!/usr/bin/env python3
"""Writes a DIDL-Lite Browse result shaped like a real media server's answer.

  python3 tools/upnp/make_didl.py OUT [--items 4664]

Items carry id, parentID, restricted, dc:title, upnp:class, dc:date,
upnp:album, upnp:artist, a res with size, duration, bitrate and a full DLNA
protocolInfo, and upnp:albumArtURI. The default makes 4,664 items in about 2.5 MB.
"""
import argparse
import random

HEAD = ('<DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/" '
        'xmlns:upnp="urn:schemas-upnp-org:metadata-1-0/upnp/" '
        'xmlns:dlna="urn:schemas-dlna-org:metadata-1-0/">\n')
ITEM = ('<item id="1${n}" parentID="1" restricted="1">'
        '<dc:title>{title}</dc:title>'
        '<upnp:class>object.item.audioItem.musicTrack</upnp:class>'
        '<dc:date>{year}-{month:02d}-{day:02d}</dc:date>'
        '<upnp:album>{album}</upnp:album><upnp:artist>{artist}</upnp:artist>'
        '<res size="{size}" duration="0:{dm:02d}:{ds:02d}" bitrate="{bitrate}" '
        'protocolInfo="http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;'
        'DLNA.ORG_FLAGS=01700000000000000000000000000000">'
        'http://198.18.0.1:8200/m/{n}.mp3</res>'
        '<upnp:albumArtURI>http://198.18.0.1:8200/a/{art}.jpg</upnp:albumArtURI></item>\n')
WORDS = ("Blue", "Night", "River", "Song", "Road", "Light", "Dance", "Rain", "Heart", "Fire",
         "Morning", "Echo", "Silver", "Dream", "Home", "Wind", "Stone", "Ocean", "Gold", "City")


def phrase(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--items", type=int, default=4664)
    a = ap.parse_args()
    rng = random.Random(4664)
    parts = [HEAD]
    for n in range(a.items):
        parts.append(ITEM.format(
            n=n, title=phrase(rng, 1) + " &amp; " + phrase(rng, 1), year=rng.randint(1990, 2010),
            month=rng.randint(1, 12), day=rng.randint(1, 28), hour=rng.randint(0, 23),
            minute=rng.randint(0, 59), album=phrase(rng, 1), artist=phrase(rng, 1),
            size=rng.randint(2000000, 12000000), dm=rng.randint(1, 9), ds=rng.randint(0, 59),
            bitrate=rng.choice((16000, 24000, 40000)),
            art=rng.randint(1, 400)))
    parts.append("</DIDL-Lite>\n")
    with open(a.out, "w") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main()
