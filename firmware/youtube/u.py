"""Offline stand-in for the video site's u.py (user name)."""
import sys

import sample_feed

sys.exit(sample_feed.main("user", sys.argv[1:]))
