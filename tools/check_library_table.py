#!/usr/bin/env python3
"""What `make format-check` runs for the maps of the tree: regenerates the library map, the hook map
and the test-folder map (tools/make_maps.py) and exits 1 naming each that differs from its checked-in
copy, with how to write them again (`python3 tools/make_maps.py`)."""
import sys

import make_maps

if __name__ == "__main__":
    sys.argv = [sys.argv[0], "--check"]
    sys.exit(make_maps.main())
