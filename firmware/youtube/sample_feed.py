"""Offline stand-in for the video site: prints sample video lists in the
feed builder's list format on standard output."""

import os
import sys
import zlib

FEED_NAMES = [
    "most_viewed", "top_rated", "recently_featured", "watch_on_mobile",
    "most_discussed", "top_favorites", "most_linked", "most_responded",
    "most_recent",
]


OFFLINE_BASE = "http://video.example"


def site_base():
    """The base address in $DEVICE_ROOT/tmp/firmware-answer/video-site (the
    test server), else the made-up offline one."""
    root = os.environ.get("DEVICE_ROOT", "") or "/"
    try:
        with open(os.path.join(root, "tmp", "firmware-answer", "video-site"),
                  encoding="utf-8", errors="replace") as f:
            base = f.readline().strip().rstrip("/")
            return base or OFFLINE_BASE
    except OSError:
        return OFFLINE_BASE


def record(title, user, seconds, views, rating, category, vid, description):
    out = sys.stdout
    base = site_base()
    out.write("#####START#####\n")
    for field in (title, user, str(seconds), str(views), rating, category,
                  "%s/watch?v=%s" % (base, vid),
                  "%s/vi/%s/default.jpg" % (base, vid)):
        out.write(field + "\n")
    out.write("*****DESC*****\n")
    for line in description:
        out.write(line + "\n")
    out.write("*****DESC*****\n")


def sample(topic, count=5):
    """`count` made-up videos about `topic`, the same on every run."""
    seed = zlib.crc32(topic.encode("utf-8", "replace"))
    for i in range(count):
        n = (seed >> (i % 24)) & 0xffff
        vid = "%08x" % ((seed + i * 2654435761) & 0xffffffff)
        record("%s clip %d" % (topic, i + 1), "user%d" % (n % 97),
               30 + n % 600, 1000 + n * 7, "%.2f" % (3 + (n % 200) / 100.0),
               "Entertainment", vid,
               ["A sample video about %s." % topic, "Part %d of %d." % (i + 1, count)])


def main(kind, args):
    if kind == "standard":
        feed = int(args[0]) if args and args[0].isdigit() else 0
        name = FEED_NAMES[feed] if feed < len(FEED_NAMES) else "feed"
        region = args[1] if len(args) > 1 else "ALL"
        sample("%s %s" % (name, region))
    elif kind == "user":
        sample("videos of %s" % (args[0] if args else "nobody"), 3)
    elif kind == "search":
        count = int(args[1]) if len(args) > 1 and args[1].isdigit() else 25
        sample("search %s" % (args[0] if args else ""), min(count, 8))
    elif kind == "uri":
        # /feeds/api/standardfeeds/REGION/FEED?time=SPAN&max-results=50&start-index=01
        path = args[0] if args else ""
        page = 2 if "start-index=51" in path else 1
        where, _, query = path.partition("?")
        parts = where.rstrip("/").split("/")
        feed = parts[-1].replace("_", " ") if parts else "feed"
        region = parts[-2] if len(parts) > 1 else "ALL"
        span = query.split("&")[0].partition("=")[2].replace("_", " ") or "all time"
        sample("%s, %s, %s, page %d" % (feed, region, span, page), 4)
    return 0
