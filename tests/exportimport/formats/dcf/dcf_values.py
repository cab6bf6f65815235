#!/usr/bin/python3
"""Reads a DCF with Python's configparser, as an outside tool would, and prints the bytes of each
object's ParameterValue by its DataType (CiA 301 encodings, little-endian), one line per section
that has both: "name<TAB>bytes in hexadecimal"."""
import os
import struct
import sys

# The reader beside this script, without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_dcf  # noqa: E402

INTEGERS = {0x1: (1, False), 0x2: (1, True), 0x3: (2, True), 0x4: (4, True), 0x15: (8, True),
            0x5: (1, False), 0x6: (2, False), 0x7: (4, False), 0x1B: (8, False)}


def value_bytes(data_type, text):
    if data_type in INTEGERS:
        size, signed = INTEGERS[data_type]
        return int(text, 0).to_bytes(size, "little", signed=signed)
    if data_type == 0x8:
        return struct.pack("<f", float(text))
    if data_type == 0x11:
        return struct.pack("<d", float(text))
    if data_type == 0x9:
        return text.encode("cp1252")
    if data_type == 0xB:
        return text.encode("utf-16-le")
    if data_type in (0xA, 0xF):
        return bytes.fromhex(text)
    raise ValueError("data type 0x%X" % data_type)


def main():
    parser = read_dcf.read(sys.argv[1])
    out = []
    for section in parser.sections():
        keys = parser[section]
        if "ParameterValue" in keys and "DataType" in keys:
            data = value_bytes(int(keys["DataType"], 0), keys["ParameterValue"])
            out.append(section + "\t" + data.hex().upper())
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
