"""Offline stand-in for the video site's uri.py (URL path with its paging)."""
import sys

import sample_feed

sys.exit(sample_feed.main("uri", sys.argv[1:]))
