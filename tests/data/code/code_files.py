#!/usr/bin/python3
"""The independent writer and reader of firmware code files for the tests.

    code_files.py write FOLDER      writes the fixtures, each NAME.vbn(c) with NAME.expected: the
                                    dump of what loading it must give (NAME.key holds the key of a
                                    fixture that is loaded deciphering)
    code_files.py dump FILE [KEY]   prints the dump of a code file, deciphering with the key (hex)
    code_files.py crc FILE          prints the CRC-16 and CRC-32 over the file's whole 16-bit words
    code_files.py records FILE KEY  prints each record's data of a single image deciphered, in
                                    file order

Written from the file formats alone: single images (types 1, 2, 3, 5, 6: a header, then records
of a 144-byte head and data, enciphered with AES-128-CBC under a zero IV (kind 0) or with a random
leading block (kind 1)), and containers (type 4: sub-images NIOS, FPGA, "VBN " and VBNC, laid out
in one flat memory image whose erased bytes are 0xFF). The dump is the text the C++ tests print of
a loaded file.
"""
import binascii
import os
import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

KEY = bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c")

LAYOUTS = {
    1: ["type", "base"],
    2: ["type", "base", "d"],
    3: ["type", "base", "d", "count"],
    5: ["type", "a", "b", "base", "d", "count"],
    6: ["type", "extra", "a", "b", "base", "count", "crc", "enc", "reserved"],
}
FIELD_FORMATS = {"type": "<H", "extra": "<H", "a": "<I", "b": "<I", "base": "<I", "d": "<H", "count": "<H",
                 "crc": "<H", "enc": "<H", "reserved": "16s"}
MAGICS = (b"NIOS", b"FPGA", b"VBN ", b"VBNC")


class LoadError(Exception):
    pass


# ---- checksums and ciphers ----

def covered(data):
    """The bytes a 16-bit word run covers: an odd last byte is not."""
    return data[: len(data) & ~1]


def swap_words(data):
    return bytes(b for i in range(0, len(data) - 1, 2) for b in (data[i + 1], data[i]))


def crc16(runs):
    """The image CRC-16: XMODEM over the covered bytes of every run with each word's bytes swapped."""
    return binascii.crc_hqx(swap_words(b"".join(covered(r) for r in runs)), 0)


def aes(key, iv, data, decipher):
    cipher = Cipher(algorithms.AES(key), modes.CBC(iv))
    worker = cipher.decryptor() if decipher else cipher.encryptor()
    return worker.update(data) + worker.finalize()


def pad16(data):
    return data + bytes(-len(data) % 16)


def encipher(kind, key, data):
    if kind == 0:
        return aes(key, bytes(16), pad16(data), False)
    return aes(key, os.urandom(16), os.urandom(16) + pad16(data), False)


def decipher(kind, key, data):
    if key is None:
        raise LoadError("no key")
    if kind == 0:
        return aes(key, bytes(16), pad16(data), True)
    if kind == 1 and len(data) > 16:
        return aes(key, data[:16], pad16(data[16:]), True)
    raise LoadError("cannot decipher")


# ---- the model of a loaded file ----

class Section:
    def __init__(self, name, attributes, number, address, size, data, gap=0):
        self.name, self.attributes, self.number = name, attributes, number
        self.address, self.size, self.data, self.gap = address, size, data, gap


class Image:
    def __init__(self, header):
        self.header = bytearray(header)
        self.records = []
        self.data = b""
        self.nested = None

    def field(self, offset):
        return struct.unpack_from("<I", self.header, offset)[0]

    def set_field(self, offset, value):
        struct.pack_into("<I", self.header, offset, value)

    magic = property(lambda self: bytes(self.header[8:12]))


class CodeFile:
    def __init__(self):
        self.file_type, self.order, self.unit, self.base, self.image_size = 2, 1, 1, 0, 0
        self.crc_kind, self.enc_kind = 0, 0
        self.header = None
        self.container_header = None
        self.sections, self.images = [], []


def detect_unit(sections):
    def overlaps(divisor):
        end = 0
        for s in sections:
            if s.address < end:
                return True
            end = s.address + s.size // divisor
        return False
    return 2 if overlaps(1) and not overlaps(2) else 1


def detect_order(sections):
    previous = None
    for s in sections:
        if previous is not None and previous != 0 and s.address != previous:
            return 1 if s.address > previous else 2
        previous = s.address
    return 1


def load(data, key=None, decrypt=False):
    if len(data) < 2:
        raise LoadError("short")
    file_type = struct.unpack_from("<H", data)[0]
    code = CodeFile()
    if file_type == 4:
        load_container(code, data, key, decrypt)
    elif file_type in LAYOUTS:
        load_single(code, data, key, decrypt)
    else:
        raise LoadError("file type")
    code.order = detect_order(code.sections)
    code.sections.sort(key=lambda s: s.address)
    return code


def load_single(code, data, key, decrypt):
    header = dict.fromkeys(FIELD_FORMATS, 0)
    header["reserved"] = bytes(16)
    at = 0
    for field in LAYOUTS[struct.unpack_from("<H", data)[0]]:
        size = struct.calcsize(FIELD_FORMATS[field])
        if at + size > len(data):
            raise LoadError("short header")
        header[field] = struct.unpack_from(FIELD_FORMATS[field], data, at)[0]
        at += size
    code.header, code.file_type = header, header["type"]
    code.base, code.crc_kind, code.enc_kind = header["base"], header["crc"], header["enc"]
    records = 0
    while at < len(data):
        if at + 144 > len(data):
            raise LoadError("short record head")
        head = data[at: at + 144]
        number, length, address, size = struct.unpack_from("<IIII", head, 128)
        if length == 0:
            break
        if at + 144 + length > len(data):
            raise LoadError("short record data")
        content = data[at + 144: at + 144 + length]
        at += 144 + length
        if decrypt:
            content = decipher(code.enc_kind, key, content)[:size]
        text = lambda raw: raw.split(b"\0", 1)[0].decode("latin-1")
        code.sections.append(Section(text(head[:64]), text(head[64:128]), number, address, size, content))
        code.unit = detect_unit(code.sections)
        records += 1
    if code.file_type in (3, 5, 6) and records < header["count"]:
        raise LoadError("fewer records than counted")


def image_crc(image):
    magic = image.magic
    if magic == b"NIOS":
        runs = []
        for length, address, content in image.records:
            runs += [struct.pack("<II", length, address), content]
        return crc16(runs)
    if magic == b"FPGA":
        return crc16([image.data]) if image.data else None
    return crc16([save(image.nested)])


def load_container(code, data, key, decrypt):
    if len(data) < 16:
        raise LoadError("short container header")
    code.file_type, code.container_header = 4, data[:16]
    count = struct.unpack_from("<I", data, 12)[0]
    at = 16
    while at + 56 <= len(data):
        image = Image(data[at: at + 56])
        payload_size = image.field(0)
        if image.magic not in MAGICS or at + 56 + payload_size > len(data):
            break
        payload = data[at + 56: at + 56 + payload_size]
        at += 56 + payload_size
        if image.magic == b"NIOS":
            rest = payload
            while len(rest) >= 8:
                length, address = struct.unpack_from("<II", rest)
                if length > len(rest) - 8:
                    raise LoadError("record beyond its payload")
                image.records.append((length, address, rest[8: 8 + length]))
                rest = rest[8 + length:]
            if rest:
                raise LoadError("bytes after the records")
            stored = crc16(sum(([struct.pack("<II", l, a), c] for l, a, c in image.records), []))
            if not image.records or image.records[-1][0] != 0:
                image.records.append((0, 0, b""))
        elif image.magic == b"FPGA":
            image.data = payload
            stored = crc16([payload]) if payload else None
        else:
            stored = crc16([payload]) if payload else None
            image.nested = load(payload, key, decrypt and image.magic == b"VBNC") if payload else CodeFile()
        if stored is not None and stored != image.field(52):
            raise LoadError("stored CRC")
        code.images.append(image)
    if len(code.images) != count:
        raise LoadError("sub-image count")
    if decrypt:
        for image in code.images:
            for i, (length, address, content) in enumerate(image.records):
                if content:
                    plain = decipher(0, key, content)
                    if len(plain) != len(content):
                        raise LoadError("record length changes")
                    image.records[i] = (length, address, plain)
    for image in code.images:
        crc = image_crc(image)
        if crc is not None:
            image.set_field(52, crc)
    flatten(code)


def flatten(code):
    flat = bytearray()
    base = None

    def place(address, content):
        nonlocal flat, base
        if base is None:
            base, flat = address, bytearray(content)
            return
        if address < base:
            flat = bytearray(b"\xff" * (base - address)) + flat
            base = address
        end = address + len(content) - base
        if end > len(flat):
            flat += b"\xff" * (end - len(flat))
        flat[address - base: end] = content

    for image in code.images:
        magic, address = image.magic, image.field(4)
        if magic in (b"NIOS", b"FPGA"):
            cursor = 0
            if address != 0:
                place(address, bytes(image.header[8:]))
                cursor = address + 48
            if magic == b"NIOS":
                for length, record_address, content in image.records:
                    place(cursor, struct.pack("<II", length, record_address))
                    cursor += 8
                    if content:
                        place(cursor, content)
                        cursor += len(content)
            else:
                if image.field(0) == 0 or image.field(0) != len(image.data):
                    raise LoadError("FPGA data")
                place(cursor, image.data)
        else:
            nested = save(image.nested)
            if not nested or len(nested) != image.field(0):
                raise LoadError("nested size")
            end = 0 if base is None else base + len(flat)
            place(end, bytes(image.header[8:]))
            place(end + 48, nested)
    if base is None or regions(bytes(flat)) == 0:
        raise LoadError("no data")
    code.sections = [Section("GapSection", "", 0, base, len(flat), bytes(flat), 1)]
    code.base, code.image_size, code.unit = base, len(flat), 1


def regions(flat):
    """The data regions of a flat image: runs of data that more than 512 erased words separate."""
    found, at = 0, 0
    while at < len(flat):
        start = end = None
        erased = 0
        while at < len(flat):
            word = flat[at] | ((flat[at + 1] if at + 1 < len(flat) else 0xFF) << 8)
            last = at + 2 >= len(flat)
            at += 2
            if start is None:
                if word != 0xFFFF:
                    start = end = at - 2
                continue
            if word != 0xFFFF:
                end, erased = (len(flat) if last else at), 0
            else:
                erased += 1
                if erased > 512:
                    break
        if start is None or end <= start:
            break
        found += 1
    return found


def save(code):
    """A single image written in plain form, as a code file of the loaded content writes itself."""
    if code.header is None:
        return b""
    # Writing builds the header anew and keeps it as the file's header.
    h = code.header
    h["type"], h["extra"], h["reserved"] = code.file_type, 1, bytes(16)
    h["count"], h["crc"], h["enc"] = len(code.sections), code.crc_kind, code.enc_kind
    sections = sorted(code.sections, key=lambda s: s.address, reverse=code.order == 2)
    return single_image(h, [(s.name, s.attributes, s.number, s.address, s.size, s.data) for s in sections])


# ---- writing ----

def single_image(header, records, kind=None, key=KEY):
    """Header fields by name and records (name, attributes, number, address, size, data); with a
    kind the data are enciphered."""
    h = dict.fromkeys(FIELD_FORMATS, 0)
    h["reserved"] = bytes(16)
    h.update(header)
    out = b"".join(struct.pack(FIELD_FORMATS[f], h[f]) for f in LAYOUTS[h["type"]])
    for name, attributes, number, address, size, data in records:
        if kind is not None:
            data = encipher(kind, key, data)
        out += name.encode().ljust(64, b"\0") + attributes.encode().ljust(64, b"\0")
        out += struct.pack("<IIII", number, len(data), address, size) + data
    return out


def sub_image(magic, address, image_id, payload, crc, carried=b""):
    carried = carried.ljust(32, b"\0")
    header = struct.pack("<II4sI8sI24sI", len(payload), address, magic, image_id, carried[:8], len(payload),
                         carried[8:], crc)
    return header + payload


def nios_payload(records):
    return b"".join(struct.pack("<II", len(data), address) + data for address, data in records)


def nios_crc(records):
    return crc16(sum(([struct.pack("<II", len(d), a), d] for a, d in records), []))


def container(images):
    return struct.pack("<HHIII", 4, 1, 16, 0, len(images)) + b"".join(images)


def pattern(count, seed):
    return bytes((seed + 7 * i) % 251 for i in range(count))


def fixtures():
    """Name, bytes, and the key when the fixture is loaded deciphering."""
    yield "type1", single_image({"type": 1, "base": 0x08000000}, [
        ("P_Main", "", 0, 0x08000000, 40, pattern(40, 1)),
        ("B_Boot", "NoCRC", 3, 0x08001000, 7, pattern(7, 2))]), None
    yield "type2", single_image({"type": 2, "base": 0x1000, "d": 0xBEEF}, [
        ("P_App", "Flash", 0, 0x1000, 16, pattern(16, 3))]), None
    yield "type3-descending", single_image({"type": 3, "base": 0x1000, "d": 0x1234, "count": 3}, [
        ("A", "", 0, 0x3000, 5, pattern(5, 4)), ("B", "", 0, 0x2000, 6, pattern(6, 5)),
        ("C", "", 0, 0x1000, 7, pattern(7, 6))]), None
    yield "type5", single_image({"type": 5, "a": 0x11223344, "b": 0x55667788, "base": 0x2000, "d": 7,
                                 "count": 1}, [("X_Data", "", 9, 0x2000, 33, pattern(33, 7))]), None
    yield "type6-words", single_image({"type": 6, "extra": 5, "a": 1, "b": 2, "base": 0x100, "count": 2,
                                       "crc": 1, "reserved": bytes(range(1, 17))}, [
        ("P_Low", "", 0, 0x100, 0x100, pattern(0x100, 8)),
        ("P_High", "", 0, 0x180, 0x100, pattern(0x100, 9))]), None
    yield "type6-aes0", single_image({"type": 6, "base": 0, "count": 2, "enc": 0}, [
        ("P_One", "", 0, 0x400, 20, pattern(20, 10)), ("P_Two", "", 0, 0x800, 5, pattern(5, 11))],
        kind=0), KEY
    yield "type6-aes1", single_image({"type": 6, "base": 0, "count": 2, "enc": 1}, [
        ("P_One", "", 0, 0x400, 5, pattern(5, 12)), ("P_Two", "", 0, 0x800, 48, pattern(48, 13))],
        kind=1), KEY

    nios = [(0x2000, pattern(6, 20)), (0x2010, pattern(3, 21)), (0, b"")]
    fpga = pattern(0x20, 22)
    vbn = single_image({"type": 2, "base": 0x4000, "d": 2}, [("P_Nested", "", 0, 0x4000, 9, pattern(9, 23))])
    vbnc_plain = [("P_Secret", "", 0, 0x5000, 32, pattern(32, 24))]
    vbnc = single_image({"type": 6, "extra": 1, "base": 0x5000, "count": 1, "enc": 0}, vbnc_plain, kind=0)
    nested_end = 0x150
    yield "container", container([
        sub_image(b"NIOS", 0x40, 1, nios_payload(nios), nios_crc(nios), b"carried-bytes"),
        sub_image(b"FPGA", 0x100, 2, fpga, crc16([fpga])),
        sub_image(b"VBN ", nested_end, 3, vbn, crc16([vbn])),
        sub_image(b"VBNC", nested_end + 48 + len(vbn), 4, vbnc, crc16([vbnc]))]), None

    # Enciphered NIOS records (whole blocks) and a VBNC sub-image, loaded deciphering.
    secret = [(0x3000, pattern(32, 25)), (0, b"")]
    enciphered = [(a, encipher(0, KEY, d) if d else d) for a, d in secret]
    yield "container-aes", container([
        sub_image(b"NIOS", 0x40, 1, nios_payload(enciphered), nios_crc(enciphered)),
        sub_image(b"VBNC", 0x40 + 48 + len(nios_payload(enciphered)), 4, vbnc, crc16([vbnc]))]), KEY


def dump(code, indent=""):
    lines = ["type=%d order=%d unit=%d base=0x%08X size=%d crc=%d enc=%d" % (
        code.file_type, code.order, code.unit, code.base, code.image_size, code.crc_kind, code.enc_kind)]
    if code.header is not None:
        h = code.header
        lines.append("header a=0x%08X b=0x%08X base=0x%08X d=0x%04X count=%d extra=%d reserved=%s" % (
            h["a"], h["b"], h["base"], h["d"], h["count"], h["extra"], h["reserved"].hex()))
    if code.container_header is not None:
        lines.append("container " + code.container_header.hex())
    for s in code.sections:
        lines.append("section name=%s attributes=%s number=%d address=0x%08X size=%d gap=%d data=%s" % (
            s.name, s.attributes, s.number, s.address, s.size, s.gap, s.data.hex()))
    for image in code.images:
        lines.append("image magic=%s id=%d address=0x%08X payload=%d stored=%d crc=0x%08X header=%s" % (
            image.magic.decode(), image.field(12), image.field(4), image.field(0), image.field(24),
            image.field(52), bytes(image.header).hex()))
        for length, address, content in image.records:
            lines.append("record length=%d address=0x%08X data=%s" % (length, address, content.hex()))
        if image.magic == b"FPGA":
            lines.append("data=" + image.data.hex())
        if image.nested is not None:
            lines += dump(image.nested, "  ")
    return [indent + line for line in lines]


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        for name, data, key in fixtures():
            with open(os.path.join(argv[2], name + ".vbn"), "wb") as f:
                f.write(data)
            with open(os.path.join(argv[2], name + ".expected"), "w") as f:
                f.write("\n".join(dump(load(data, key, key is not None))) + "\n")
            if key is not None:
                with open(os.path.join(argv[2], name + ".key"), "w") as f:
                    f.write(key.hex())
        return 0
    if len(argv) in (3, 4) and argv[1] == "dump":
        key = bytes.fromhex(argv[3]) if len(argv) == 4 else None
        with open(argv[2], "rb") as f:
            data = f.read()
        try:
            print("\n".join(dump(load(data, key, key is not None))))
        except LoadError as error:
            print("load failed: %s" % error)
        return 0
    if len(argv) == 3 and argv[1] == "crc":
        with open(argv[2], "rb") as f:
            data = covered(f.read())
        print("crc16=0x%04X crc32=0x%08X" % (crc16([data]), zlib.crc32(data)))
        return 0
    if len(argv) == 4 and argv[1] == "records":
        with open(argv[2], "rb") as f:
            code = load(f.read())
        key = bytes.fromhex(argv[3])
        for s in code.sections:
            print(decipher(code.enc_kind, key, s.data).hex())
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
