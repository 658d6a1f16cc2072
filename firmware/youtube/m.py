"""Offline stand-in for the video site's m.py (feed)."""
import sys

import sample_feed

sys.exit(sample_feed.main("standard", sys.argv[1:]))
