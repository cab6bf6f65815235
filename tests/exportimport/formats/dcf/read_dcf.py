#!/usr/bin/python3
"""Reads a DCF with Python's configparser, as an outside tool would, and prints its sections and
keys in file order, one per line: "S<TAB>name" and "K<TAB>key<TAB>value", in UTF-8."""
import configparser
import sys


def read(path):
    """The file's sections and keys, read as an outside tool reads a DCF."""
    parser = configparser.ConfigParser(strict=False, interpolation=None, delimiters=("=",),
                                       comment_prefixes=(";",), inline_comment_prefixes=None,
                                       empty_lines_in_values=False, default_section="\x00none")
    # Keys keep their letter case.
    parser.optionxform = str
    with open(path, encoding="cp1252", newline="") as stream:
        parser.read_file(stream)
    return parser


def main():
    parser = read(sys.argv[1])
    out = []
    for section in parser.sections():
        out.append("S\t" + section)
        for key, value in parser.items(section, raw=True):
            out.append("K\t" + key + "\t" + value)
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
