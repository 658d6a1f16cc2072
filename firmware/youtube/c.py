"""Stand-in for the video site's link script: prints the direct video link
of a page URL on its first line.

For a page URL BASE/watch?v=ID of the site named by
$DEVICE_ROOT/tmp/firmware-answer/video-site (one line, "http://HOST:PORT") it
prints BASE/videoplayback?id=ID. $DEVICE_ROOT/tmp/firmware-answer/c.py, when
present, is printed instead (its bytes as they stand: hostile and short
answers for the callers' tests). Anything else prints nothing and exits 1."""
import os
import sys
import urllib.parse


def answer_path(name):
    root = os.environ.get("DEVICE_ROOT", "") or "/"
    return os.path.join(root, "tmp", "firmware-answer", name)


def site_base():
    try:
        with open(answer_path("video-site"), encoding="utf-8", errors="replace") as f:
            return f.readline().strip().rstrip("/")
    except OSError:
        return ""


def main(args):
    try:
        with open(answer_path("c.py"), "rb") as f:
            sys.stdout.buffer.write(f.read())
        return 0
    except OSError:
        pass
    base = site_base()
    page = args[0] if args else ""
    if not base or not page.startswith(base + "/watch?"):
        return 1
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(page).query)
    vid = query.get("v", [""])[0]
    if not vid:
        return 1
    print("%s/videoplayback?id=%s" % (base, urllib.parse.quote(vid, safe="")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
