#!/usr/bin/env python3
"""The files of the 32-bit hosts' runs on the simulated Brel (brel_exports.sh):

  brel_files.py values <dcf> <section>...              the ParameterValue of each section, one
                                                      "<section>=<number>" line each (decimal)
  brel_files.py change <dcf> <out> <section>=<text>... the DCF with those ParameterValue texts
  brel_files.py code <file> <address> <length>         a code file of one record (file type 2,
                                                      section "P_X") of made-up data at the address

Exit code 1, with a line on standard error, when a DCF lacks a section or its ParameterValue."""
import configparser
import re
import struct
import sys


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def values(path, sections):
    dcf = configparser.ConfigParser(interpolation=None, strict=False)
    dcf.optionxform = str
    dcf.read(path, encoding="latin-1")
    for section in sections:
        if not dcf.has_option(section, "ParameterValue"):
            fail(f"{path}: no ParameterValue in [{section}]")
        print(f"{section}={int(dcf.get(section, 'ParameterValue'), 0)}")


def change(path, out, changes):
    text = open(path, encoding="latin-1", newline="").read()
    for item in changes:
        section, value = item.split("=", 1)
        pattern = re.compile(r"(^\[" + re.escape(section) + r"\]\r?\n(?:[^\[\r\n][^\r\n]*\r?\n)*?ParameterValue=)[^\r\n]*",
                             re.MULTILINE)
        text, count = pattern.subn(lambda match: match.group(1) + value, text, count=1)
        if count != 1:
            fail(f"{path}: no ParameterValue in [{section}]")
    open(out, "w", encoding="latin-1", newline="").write(text)


def code(path, address, length):
    name = b"P_X".ljust(128, b"\0")
    data = bytes((i * 13 + 7) & 0xFF for i in range(length))
    header = struct.pack("<HIH", 2, address, 0) + name + struct.pack("<IIII", 0, length, address, length)
    open(path, "wb").write(header + data)


def main(argv):
    if len(argv) >= 3 and argv[1] == "values":
        values(argv[2], argv[3:])
    elif len(argv) >= 4 and argv[1] == "change":
        change(argv[2], argv[3], argv[4:])
    elif len(argv) == 5 and argv[1] == "code":
        code(argv[2], int(argv[3], 0), int(argv[4], 0))
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
