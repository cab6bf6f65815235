#!/usr/bin/env python3
"""Checks that the library's includes go only downward across its layers.

Usage: check_layers.py ROOT LAYER... [--simulator DIR --simulator-may-include PATH...]

Each LAYER is a space-separated list of top-level folders, lowest layer first (the list
TARVEX_LAYERS of the top-level CMakeLists.txt). Every `#include "..."` of a source under a layer's
folders must name a file of the same layer or of a lower one; an include of a higher layer or of a
folder outside the layers (tests/, simulator/, bench/) fails. The simulator may include from the
library only the paths given after --simulator-may-include (a path ending in "/" admits a folder).
Each fault is printed as "file:line: text" and the exit status is 1 when there is any.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")


def sources_under(root, folder):
    """Yields the source files under root/folder, sorted, as paths relative to root."""
    for directory, subdirs, files in os.walk(os.path.join(root, folder)):
        subdirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root)


def includes_of(root, path):
    """Yields (line number, included path) for each quoted include of a file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, start=1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def resolve(root, path, included):
    """The included file relative to root: beside the including file if it is there or the path is
    explicitly relative ("./", "../"), else from root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
    if included.startswith(("./", "../")) or os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(included)


def top_folder(path):
    return path.split(os.sep, 1)[0] if os.sep in path else ""


def layer_faults(root, layers):
    """The upward includes of the library's sources, as 'file:line: text' lines."""
    rank = {}
    for index, layer in enumerate(layers):
        for folder in layer.split():
            rank[folder] = index
    faults = []
    for folder in rank:
        for path in sources_under(root, folder):
            own = rank[folder]
            for number, included in includes_of(root, path):
                target = resolve(root, path, included)
                target_folder = top_folder(target)
                if target_folder not in rank:
                    faults.append(f'{path}:{number}: includes "{included}", which is outside the '
                                  f"library's layers")
                elif rank[target_folder] > own:
                    faults.append(f'{path}:{number}: includes "{included}" of layer '
                                  f'"{layers[rank[target_folder]]}" above its own layer "{layers[own]}"')
    return faults


def simulator_faults(root, simulator, layers, allowed):
    """The includes of the simulator that reach into the library beyond the allowed paths."""
    library = {folder for layer in layers for folder in layer.split()}
    faults = []
    for path in sources_under(root, simulator):
        for number, included in includes_of(root, path):
            target = resolve(root, path, included)
            if top_folder(target) not in library:
                continue
            if any(target == a or (a.endswith("/") and target.startswith(a)) for a in allowed):
                continue
            faults.append(f'{path}:{number}: includes "{included}"; the simulator shares only '
                          f"{', '.join(allowed)} with the library")
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("layers", nargs="+")
    parser.add_argument("--simulator")
    parser.add_argument("--simulator-may-include", nargs="*", default=[])
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    faults = layer_faults(root, args.layers)
    if args.simulator:
        faults += simulator_faults(root, args.simulator, args.layers, args.simulator_may_include)
    for fault in faults:
        print(fault)
    sys.stdout.flush()
    if faults:
        print(f"{len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
