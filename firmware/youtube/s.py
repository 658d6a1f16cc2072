"""Offline stand-in for the video site's s.py (search text, count)."""
import sys

import sample_feed

sys.exit(sample_feed.main("search", sys.argv[1:]))
