#!/usr/bin/env python3
"""clang-tidy over the project's own sources, in parallel, skipping every file
already found quiet with the same inputs.

A file's key hashes what clang-tidy's verdict depends on: the tool's version,
the .clang-tidy configuration, the file's compile command, and the contents of
the file and of every header it includes (as the last build recorded them in
Ninja's dependency log). Paths inside the clone are hashed relative to it, so a
fresh clone on the same machine finds the verdicts of another. A quiet file
leaves an empty stamp named by its key; a file with findings leaves none.

usage: clang_tidy_cached.py ROOT BUILD CACHE JOBS
"""
import hashlib
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

CHECKED = re.compile(r"/(src|tools)/.*\.cpp$")
OUTPUT = re.compile(r" -o (\S+)")


def recorded_dependencies(build):
    """Each object's inputs, as `ninja -t deps` lists them."""
    listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True,
                             text=True, check=True).stdout
    deps, current = {}, None
    for line in listing.splitlines():
        if line and not line[0].isspace():
            current = deps.setdefault(line.split(":", 1)[0], [])
        elif line.strip() and current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Hasher:
    def __init__(self, root):
        self.root = root
        self.contents = {}

    def relative(self, text):
        return text.replace(self.root, "<root>")

    def file(self, path):
        if path not in self.contents:
            try:
                with open(path, "rb") as f:
                    self.contents[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.contents[path] = "missing"
        return self.contents[path]

    def key(self, common, entry, inputs):
        h = hashlib.sha256(common)
        h.update(self.relative(entry["command"]).encode())
        for path in [entry["file"], *inputs]:
            h.update(f"\n{self.relative(path)} {self.file(path)}".encode())
        return h.hexdigest()


def main(root, build, cache, jobs):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if CHECKED.search(e["file"])]
    deps = recorded_dependencies(build)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        common = version + f.read()
    hasher = Hasher(root)
    os.makedirs(cache, exist_ok=True)

    todo = []
    for entry in entries:
        output = OUTPUT.search(entry["command"])
        inputs = deps.get(output.group(1)) if output else None
        # Without a recorded build of the file its inputs are unknown: always checked.
        key = hasher.key(common, entry, inputs) if inputs is not None else None
        if key is None or not os.path.exists(os.path.join(cache, key)):
            todo.append((entry["file"], key))

    def check(item):
        path, key = item
        run = subprocess.run(["clang-tidy", "-p", build, "--quiet", path],
                             capture_output=True, text=True)
        if run.returncode == 0 and key is not None:
            open(os.path.join(cache, key), "w").close()
        return path, run

    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, run in pool.map(check, todo):
            if run.returncode != 0:
                failed += 1
                sys.stdout.write(f"{os.path.relpath(path, root)}:\n{run.stdout}{run.stderr}\n")
    print(f"clang-tidy: {len(todo)} of {len(entries)} files checked "
          f"({len(entries) - len(todo)} unchanged since a quiet check), {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3],
                  int(sys.argv[4])))
