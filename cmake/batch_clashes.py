#!/usr/bin/env python3
"""Lists the sources that cannot share a batch with the other files of their target.

Usage: python3 cmake/batch_clashes.py <build folder>   (a configured and built build folder)

Each target's files are checked as one translation unit (all of them, not only today's batches); the
first file after which they stop compiling is left out, and so on. The files printed are the ones to
add to QUELT_UNBATCHED_SOURCES (cmake/Batches.cmake), beside the ones already there.
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile


def compiles(entry, files):
    folder = os.path.dirname(entry["file"])
    suffix = os.path.splitext(entry["file"])[1]
    with tempfile.NamedTemporaryFile("w", suffix=suffix, dir=folder, delete=False) as unit:
        unit.write("".join(f'#include "{f}"\n' for f in files))
    try:
        command = entry["command"].replace(entry["file"], unit.name) + " -fsyntax-only -w"
        run = subprocess.run(command, shell=True, cwd=entry["directory"], capture_output=True)
        return run.returncode == 0
    finally:
        os.unlink(unit.name)


def separate(batches):
    """The files to compile alone so that the rest of the target compiles as one unit."""
    batches = sorted(batches, key=lambda b: int(re.search(r"unity_(\d+)_", b["file"]).group(1)))
    entry = batches[0]
    files = []
    for batch in batches:
        files += re.findall(r'#include "([^"]+)"', open(batch["file"]).read())
    kept, left_out, rest = [], [], files
    while rest and not compiles(entry, kept + rest):
        low, high = 0, len(rest) - 1  # the first file whose addition breaks the unit
        while low < high:
            middle = (low + high) // 2
            if compiles(entry, kept + rest[: middle + 1]):
                low = middle + 1
            else:
                high = middle
        kept += rest[:low]
        left_out.append(rest[low])
        rest = rest[low + 1 :]
    return left_out


def main():
    build = os.path.abspath(sys.argv[1])
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    targets = {}
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        match = re.search(r"/Unity/unity_\d+_(c|cxx)\.(c|cxx)$", entry["file"])
        if match:
            targets.setdefault((entry["file"][: match.start()], match.group(1)), []).append(entry)
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() // 2 or 1) as pool:
        for left_out in pool.map(separate, targets.values()):
            for path in left_out:
                root = build if path.startswith(build + "/") else source
                print(os.path.relpath(path, root))


if __name__ == "__main__":
    main()
