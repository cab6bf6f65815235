#!/usr/bin/python3
"""Writes Kora parameter files with struct, byte by byte after the file layout (the header fields,
then object records back to back, every number little-endian, every text with the archive's
length prefix: one byte below 0xFF; else 0xFF and a 16-bit length below 0xFFFE; else 0xFF, 0xFFFF
and a 32-bit length; texts in 16-bit characters are marked by 0xFF 0xFFFE before their prefix),
and beside each the .expected text of what a reader must give: the header fields, then one line
per record it keeps (index, sub-index, name, data type code, access code, value bytes in
hexadecimal). A record whose value does not parse by its data type is not kept. Files:
records.qpf (every data type, 8-bit and 16-bit texts, prefixes of one, three and seven bytes)
and short.qpf (a small one). Usage: generate_qpf.py OUTPUT_FOLDER"""
import struct
import sys

ACCESS = {"rw": 0, "rwr": 1, "rww": 2, "wo": 3, "ro": 4, "const": 5}
# Data type codes a record keeps; any other becomes 0.
KEPT_TYPES = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 17, 21, 27, 100}


def length_prefix(length):
    if length < 0xFF:
        return struct.pack("<B", length)
    if length < 0xFFFE:
        return struct.pack("<BH", 0xFF, length)
    return struct.pack("<BHI", 0xFF, 0xFFFF, length)


def text(value, wide=False):
    """An archive text: 8-bit characters are Latin-1 here, 16-bit ones UTF-16LE."""
    if wide:
        data = value.encode("utf-16-le")
        return struct.pack("<BH", 0xFF, 0xFFFE) + length_prefix(len(data) // 2) + data
    data = value.encode("latin-1")
    return length_prefix(len(data)) + data


def value_bytes(type_code, value):
    """The value the reader must hold, or None when the text does not parse by the type."""
    if type_code == 9:
        return value.encode("utf-8") + b"\0"
    number = {1: lambda t: struct.pack("<B", 1 if t.upper() == "TRUE" else 0),
              8: lambda t: struct.pack("<f", float(t)), 17: lambda t: struct.pack("<d", float(t))}
    if type_code in number:
        return number[type_code](value)
    widths = {2: "<b", 3: "<h", 4: "<i", 21: "<q", 5: "<B", 6: "<H", 7: "<I", 27: "<Q"}
    if type_code not in widths:
        return None
    try:
        return struct.pack(widths[type_code], int(value, 0))
    except (ValueError, struct.error):
        return None


HEADER = {"tool": ("Parameter Tool 4.2", False), "node": 5, "date": ("05.03.2024 14:07", False),
          "second": ("kept, not used", False), "number": 0xDEADBEEF, "versions": (0x2126, 0x0605, 0x0001, 0x0002),
          "author": ("J\u00fcrgen \u03a9mega", True), "description": ("Gains of axis 1", False)}

# index, sub-index, (name, wide), data type code, (access, wide), (value, wide)
RECORDS = [
    (0x1000, 0, ("Device Type", False), 7, ("RO", False), ("0x00020192", False)),
    (0x2000, 0, ("Speed", False), 6, ("RW", False), ("1500", False)),
    (0x2001, 0, ("Offset", False), 4, ("rww", False), ("-42", False)),
    (0x2002, 0, ("Gain", False), 8, ("RWR", True), ("1.5", False)),
    (0x2003, 0, ("Enabled", False), 1, ("wo", False), ("TRUE", False)),
    (0x2004, 0, ("Label", False), 9, ("Const", False), ("Axis \u2013 \u03a9 \u00b0C", True)),
    (0x2005, 0, ("Temperatur \u00b0C", True), 2, ("ro", False), ("-5", False)),
    (0x2006, 3, ("Counter", False), 27, ("RO", False), ("0x0123456789ABCDEF", False)),
    (0x2007, 0, ("Big", False), 21, ("RW", False), ("-9000000000", False)),
    (0x2008, 0, ("Precise", False), 17, ("RW", False), ("2.25", False)),
    # A value beyond its type: reported and left out.
    (0x2009, 0, ("Too Large", False), 5, ("RW", False), ("300", False)),
    # Data type 12 becomes 0, whose values do not parse.
    (0x200A, 0, ("Type Twelve", False), 12, ("RW", False), ("1", False)),
    # An access text that is none reads as read-only.
    (0x200B, 0x0F, ("N" * 300, False), 5, ("bogus", False), ("7", False)),
]


def write(folder, name, header, records):
    data = bytearray()
    data += text(*header["tool"]) + struct.pack("<B", header["node"]) + text(*header["date"])
    data += text(*header["second"]) + struct.pack("<I", header["number"])
    data += struct.pack("<4H", *header["versions"]) + text(*header["author"]) + text(*header["description"])
    lines = [header["tool"][0], str(header["node"]), header["date"][0],
             "%04X %04X %04X %04X" % header["versions"], header["author"][0], header["description"][0]]
    for index, sub, record_name, type_code, access, value in records:
        data += struct.pack("<HB", index, sub) + text(*record_name) + struct.pack("<H", type_code)
        data += text(*access) + text(*value)
        code = type_code if type_code in KEPT_TYPES else 0
        kept = value_bytes(code, value[0])
        if kept is not None:
            lines.append("%04X %02X %s %d %d %s" % (index, sub, record_name[0], code,
                                                    ACCESS.get(access[0].lower(), 4), kept.hex().upper()))
    with open(folder + "/" + name + ".qpf", "wb") as out:
        out.write(bytes(data))
    with open(folder + "/" + name + ".expected", "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main(folder):
    long_header = dict(HEADER, description=("Gains " * 12000, False))
    write(folder, "records", long_header, RECORDS)
    write(folder, "short", HEADER, RECORDS[:3] + RECORDS[4:7])


if __name__ == "__main__":
    main(sys.argv[1])
