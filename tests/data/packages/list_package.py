#!/usr/bin/python3
"""Lists a compound file with olefile, the reader independent of ours: one line per element,
"storage PATH" or "stream PATH HEX" (the stream's bytes in hexadecimal), paths joined by "\\"."""

import sys

import olefile


def main(path):
    package = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    if package.parsing_issues:
        print("issues", package.parsing_issues)
        return 1
    for element in package.listdir(streams=True, storages=True):
        name = "\\".join(element)
        if package.get_type(element) == olefile.STGTY_STORAGE:
            print("storage", name)
        else:
            print("stream", name, package.openstream(element).read().hex())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
