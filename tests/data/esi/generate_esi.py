#!/usr/bin/python3
"""Writes slave.xml, an EtherCAT slave information file made with xml.etree from the tables below
(a vendor, one device with its data types and objects, one module with objects of its own), and
slave.expected, what a reader must make of it, computed here from the tables alone: the device
info, the four version lines, and one line per object entry of the dictionary sorted by index and
sub-index (plain entries: index, sub-index, object code, name, CiA 301 data type, access type,
low limit, high limit, default value, PDO mapping, ObjFlags; structured entries: index, object
code, name and their sub-entry count). Usage: generate_esi.py OUTPUT_FOLDER"""
import sys
import xml.etree.ElementTree as ET

VENDOR_ID = 0x00000A1B
VENDOR_NAME = "Vendor of Drives"
PRODUCT_CODE = 0x00020001
REVISION = 0x01020304
PRODUCT_NAME = "Drive with CoE"

# Base types: name, CiA 301 code.
BASE_TYPES = [("BOOL", 1), ("SINT", 2), ("INT", 3), ("DINT", 4), ("USINT", 5), ("UINT", 6), ("UDINT", 7),
              ("REAL", 8), ("STRING(16)", 9), ("LINT", 21), ("ULINT", 27), ("LREAL", 17)]
CODE = dict(BASE_TYPES)

# Record types: name, sub-items (sub-index, name, type, access, PDO mapping, ObjFlags property).
RECORDS = {
    "DT1018": [(0, "Number of Entries", "USINT", "ro", "", None), (1, "Vendor ID", "UDINT", "ro", "", None),
               (2, "Product Code", "UDINT", "ro", "", None), (3, "Revision", "UDINT", "ro", "", None),
               (4, "Serial Number", "UDINT", "ro", "", None)],
    # A record holding another record: its sub-items are flattened into the object.
    "DTInner": [(1, "Inner Speed", "UINT", "", "", 2), (2, "Inner Limit", "DINT", "", "", 5)],
    "DT2100": [(0, "Count", "USINT", "ro", "", None), (17, "Tuning", "DTInner", "rw", "T", 4),
               (18, "Ratio", "REAL", "rw", "R", None)],
    # A mapping record for the PDO counts.
    "DT1600": [(0, "Count", "USINT", "rw", "", None), (1, "Entry 1", "UDINT", "rw", "", None)],
}
# Objects of the device: index, name, type, access, PDO mapping, ObjFlags property, info (min, max,
# default for a plain object; a list of (sub-item name, min, max, default) for a record).
DEVICE_OBJECTS = [
    (0x1000, "Device Type", "UDINT", "ro", "", None, ("", "", "#x00020192")),
    (0x1018, "Identity", "DT1018", "", "", None, [("Vendor ID", "", "", "#x00000a1b"),
                                                 ("Serial Number", "#x0", "#xffffffff", "0")]),
    (0x1600, "RxPDO 1", "DT1600", "", "", None, []),
    (0x1601, "RxPDO 2", "DT1600", "", "", None, []),
    (0x1A00, "TxPDO 1", "DT1600", "", "", None, []),
    (0x2000, "Speed Limit", "UINT", "rw", "", 1, ("0", "6000", "1500")),
    (0x2001, "Name", "STRING(16)", "ro", "", None, ("", "", "")),
    (0x2100, "Tuning Set", "DT2100", "", "", None, [("Inner Speed", "10", "#x1a", "#x0F"),
                                                   ("Inner Speed", "11", "#x1b", "#x10")]),
    (0x6040, "Controlword", "UINT", "RW", "T", None, ("", "", "0")),
    (0x6060, "Modes of Operation", "SINT", "rw", "R", None, ("-3", "10", "1")),
    (0x6061, "Modes Display", "SINT", "RW", "TR", 3, ("", "", "")),
    # A type the file does not describe: left out.
    (0x6070, "Undescribed", "DTMissing", "ro", "", None, ("", "", "")),
]
MODULE_OBJECTS = [
    (0x2000, "Module Speed Limit", "UINT", "rw", "", None, ("", "", "9")),
    (0x7000, "Module Output", "UDINT", "rw", "RPDO", None, ("", "", "#xff")),
]
ACCESS = {"rw": 0, "rwr": 1, "rww": 2, "wo": 3, "ro": 4, "const": 5}


def sub(parent, tag, text=None, **attributes):
    element = ET.SubElement(parent, tag, attributes)
    if text is not None:
        element.text = text
    return element


def data_types(parent, names):
    types = sub(parent, "DataTypes")
    for name, _ in BASE_TYPES:
        if name in names:
            element = sub(types, "DataType")
            sub(element, "Name", name)
            sub(element, "BitSize", "32")
    for name, items in RECORDS.items():
        if name not in names:
            continue
        element = sub(types, "DataType")
        sub(element, "Name", name)
        for index, item_name, item_type, access, pdo, flags in items:
            item = sub(element, "SubItem")
            sub(item, "SubIdx", str(index))
            sub(item, "Name", item_name)
            sub(item, "Type", item_type)
            item_flags = sub(item, "Flags")
            if access:
                sub(item_flags, "Access", access)
            if pdo:
                sub(item_flags, "PdoMapping", pdo)
            if not access and not pdo:
                # Access and PDO mapping come from the sub-item that holds this record.
                sub(item_flags, "Backup", "0")
            if flags is not None:
                prop = sub(item, "Property")
                sub(prop, "Name", "ObjFlags")
                sub(prop, "Value", str(flags))
    # A later definition of a name is not used.
    element = sub(types, "DataType")
    sub(element, "Name", "UINT")
    sub(element, "SubItem")


def objects(parent, table):
    element = sub(parent, "Objects")
    for index, name, type_name, access, pdo, flags, info in table:
        obj = sub(element, "Object")
        sub(obj, "Index", "#x%04x" % index)
        sub(obj, "Name", name)
        sub(obj, "Type", type_name)
        if isinstance(info, tuple):
            box = sub(obj, "Info")
            for tag, text in zip(("MinValue", "MaxValue", "DefaultValue"), info):
                if text:
                    sub(box, tag, text)
        elif info:
            box = sub(obj, "Info")
            for item_name, low, high, default in info:
                item = sub(box, "SubItem")
                sub(item, "Name", item_name)
                values = sub(item, "Info")
                for tag, text in zip(("MinValue", "MaxValue", "DefaultValue"), (low, high, default)):
                    if text:
                        sub(values, tag, text)
        if access or pdo:
            box = sub(obj, "Flags")
            if access:
                sub(box, "Access", access)
            if pdo:
                sub(box, "PdoMapping", pdo)
        if flags is not None:
            box = sub(obj, "Properties")
            prop = sub(box, "Property")
            sub(prop, "Name", "ObjFlags")
            sub(prop, "Value", str(flags))


def normalise(text):
    if text.lower().startswith("#x"):
        text = text.replace("#", "0")
    if text.startswith("0x"):
        return "0x" + text[2:].upper()
    return text


def adjust(access, pdo):
    if access.lower() == "rw" and pdo.lower() == "t":
        return "rwr"
    if access.lower() == "rw" and pdo.lower() == "r":
        return "rww"
    return access


def pdo_flag(pdo):
    return 1 if any(word in pdo for word in ("TPDO", "RPDO", "default", "optional")) or pdo.lower() in (
        "t", "r", "tr") else 0


def access_code(text):
    return ACCESS.get(text.lower(), 4)


def flatten(record, access, flags, pdo, info):
    """The plain sub-entries of a record as the reader makes them."""
    lines = []
    for index, name, type_name, item_access, item_pdo, item_flags in RECORDS[record]:
        own_flags = item_flags if item_flags is not None else (3 if item_access == "ro" else 1)
        if type_name in RECORDS:
            lines += flatten(type_name, item_access, own_flags, item_pdo, info)
            continue
        mapping = item_pdo or pdo
        values = ["", "", ""]
        for info_name, low, high, default in info:
            if info_name == name:
                values = [normalise(low) if low else values[0], normalise(high) if high else values[1],
                          normalise(default) if default else values[2]]
        lines.append((index, 7, name, CODE[type_name], access_code(adjust(item_access or access, mapping)),
                      values, pdo_flag(mapping), min(own_flags, flags)))
    return lines


def expected_entries(table, known):
    entries = {}
    for index, name, type_name, access, pdo, flags, info in table:
        if index in known:
            continue
        if type_name in RECORDS:
            subs = flatten(type_name, "", 3, "", info)
            entries[index] = ["%04X obj 9 %s %d" % (index, name, len(subs))] + [
                "%04X %02X %d %s %d %d %s %s %s %d %d" % (index, s[0], s[1], s[2], s[3], s[4], s[5][0] or "-",
                                                         s[5][1] or "-", s[5][2] or "-", s[6], s[7])
                for s in sorted(subs, key=lambda s: s[0])]
        elif type_name in CODE:
            low, high, default = (normalise(t) if t else "-" for t in info)
            entries[index] = ["%04X 00 7 %s %d %d %s %s %s %d %s" % (
                index, name, CODE[type_name], access_code(adjust(access, pdo)), low, high, default, pdo_flag(pdo),
                str(flags) if flags is not None else "-")]
    return entries


def main(folder):
    root = ET.Element("EtherCATInfo")
    vendor = sub(root, "Vendor")
    sub(vendor, "Id", "#x%08X" % VENDOR_ID)
    sub(vendor, "Name", VENDOR_NAME)
    descriptions = sub(root, "Descriptions")
    device = sub(sub(descriptions, "Devices"), "Device")
    sub(device, "Type", PRODUCT_NAME, ProductCode="#x%08x" % PRODUCT_CODE, RevisionNo="#x%08x" % REVISION)
    dictionary = sub(sub(device, "Profile"), "Dictionary")
    data_types(dictionary, set(n for n, _ in BASE_TYPES) | set(RECORDS))
    objects(dictionary, DEVICE_OBJECTS)
    module = sub(sub(descriptions, "Modules"), "Module")
    module_dictionary = sub(sub(module, "Profile"), "Dictionary")
    data_types(module_dictionary, {"UINT", "UDINT"})
    objects(module_dictionary, MODULE_OBJECTS)
    ET.ElementTree(root).write(folder + "/slave.xml", encoding="utf-8", xml_declaration=True)

    entries = expected_entries(DEVICE_OBJECTS, set())
    entries.update(expected_entries(MODULE_OBJECTS, set(entries)))
    rx = sum(1 for o in DEVICE_OBJECTS if 0x1600 <= o[0] <= 0x17FF)
    tx = sum(1 for o in DEVICE_OBJECTS if 0x1A00 <= o[0] <= 0x1BFF)
    with open(folder + "/slave.expected", "w", encoding="utf-8") as out:
        out.write("%s|%d|%s|%d|%d|%d|%d\n" % (VENDOR_NAME, VENDOR_ID, PRODUCT_NAME, PRODUCT_CODE, REVISION, rx, tx))
        for name, value in (("Software Version:    ", REVISION >> 16), ("Hardware Version:    ", PRODUCT_CODE >> 16),
                            ("Application Number:  ", PRODUCT_CODE & 0xFFFF),
                            ("Application Version: ", REVISION & 0xFFFF)):
            out.write("%s0x%04X\n" % (name, value))
        for index in sorted(entries):
            out.write("\n".join(entries[index]) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
