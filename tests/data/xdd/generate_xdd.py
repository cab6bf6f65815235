#!/usr/bin/python3
"""Writes generated.xdd, a device description made with xml.etree from the parameter table below,
and generated.expected, what the reader and the converters must make of each parameter (one line
per object entry: index, sub-index, name, CiA 301 data type, access type, low limit, high limit,
default value, PDO mapping, ObjFlags of the standard converter), computed here from the table
alone. Usage: generate_xdd.py OUTPUT_FOLDER"""
import sys
import xml.etree.ElementTree as ET

# index, sub-index, uniqueID, type, access, default, minimum, maximum, display format, objFlags
TABLE = [
    (0x2000, 0, "Speed", "UINT", "rw", "1500", "0", "6000", "", None),
    (0x2001, 0, "Position", "DINT", "rw", "-5", "-100000", "100000", "", None),
    (0x2002, 0, "Mask", "UDINT", "rw", "0x0000FFFF", "0x00000000", "0xFFFFFFFF", "hex", 0),
    (0x2003, 0, "Gain", "REAL64", "ro", "", "", "", "", None),
    (0x2004, 0, "Ratio", "FLOAT", "ro", "", "", "", "", 1),
    (0x2005, 0, "Enabled", "BOOLEAN", "ro", "", "", "", "", None),
    (0x2006, 0, "Counter", "ULINT", "ro", "", "", "", "", None),
    (0x2007, 0, "Offset", "LINT", "rw", "7", "-10", "10", "", None),
    (0x2008, 0, "Small", "SINT", "rw", "-1", "-128", "127", "", None),
    (0x2009, 0, "Byte", "USINT", "rw", "0x10", "0x00", "0xFF", "hex", None),
    (0x200A, 0, "Word", "INT", "const", "", "", "", "", None),
    (0x200B, 0, "Name", "STRING", "ro", "", "", "", "", None),
]
for k in range(24):
    TABLE.append((0x2100 + k, 0, "Table%02d" % k, ("UINT", "UDINT", "INT")[k % 3], ("rw", "ro")[k % 2],
                  str(k) if k % 2 == 0 else "", "0" if k % 2 == 0 else "", str(1000 + k) if k % 2 == 0 else "",
                  "", None))

CIA_TYPE = {"BOOLEAN": 1, "SINT": 2, "INT": 3, "DINT": 4, "LINT": 21, "USINT": 5, "UINT": 6, "UDINT": 7,
            "ULINT": 27, "FLOAT": 8, "REAL64": 0x11, "STRING": 9}
SIZE = {"BOOLEAN": 1, "SINT": 1, "INT": 2, "DINT": 4, "LINT": 8, "USINT": 1, "UINT": 2, "UDINT": 4, "ULINT": 8}
ACCESS = {"rw": "RW", "ro": "RO", "const": "Const", "wo": "WO"}


def limit(text, type_name, display):
    if display == "hex":
        return "0x%0*X" % (2 * SIZE[type_name], int(text, 16))
    return str(int(text, 0))


def main():
    folder = sys.argv[1]
    root = ET.Element("ISO15745ProfileContainer")
    profile = ET.SubElement(root, "Profile")
    ET.SubElement(profile, "ProfileHeader")
    body = ET.SubElement(profile, "ProfileBody")
    process = ET.SubElement(body, "ApplicationProcess")
    parameters = ET.SubElement(process, "parameterList")
    expected = []
    for index, sub, unique_id, type_name, access, default, minimum, maximum, display, obj_flags in TABLE:
        parameter = ET.SubElement(parameters, "parameter", uniqueID=unique_id)
        ET.SubElement(parameter, "index").text = "0x%04X" % index
        ET.SubElement(parameter, "subIndex").text = str(sub)
        ET.SubElement(parameter, "label", lang="en").text = unique_id + " \u00b0"
        data_type = ET.SubElement(parameter, "dataType")
        ET.SubElement(data_type, "type").text = type_name
        if type_name == "STRING":
            ET.SubElement(data_type, "size", unit="byte").text = "16"
        ET.SubElement(parameter, "access").text = access
        if default:
            ET.SubElement(parameter, "defaultValue").text = default
        if obj_flags is not None:
            ET.SubElement(parameter, "objFlags").text = str(obj_flags)
        if display:
            ET.SubElement(parameter, "displayFormat").text = display
        if minimum:
            allowed = ET.SubElement(parameter, "allowedValues")
            value_range = ET.SubElement(allowed, "range")
            ET.SubElement(ET.SubElement(value_range, "minValue"), "value").text = minimum
            ET.SubElement(ET.SubElement(value_range, "maxValue"), "value").text = maximum
        writable = access in ("rw", "wo")
        low = limit(minimum, type_name, display) if writable and minimum else ""
        high = limit(maximum, type_name, display) if writable and maximum else ""
        default_text = ""
        if default and writable:
            default_text = limit(default, type_name, display)
        expected.append("\t".join([
            "0x%04X" % index, "0x%02X" % sub, unique_id + " \u00b0", "0x%04X" % CIA_TYPE[type_name],
            ACCESS[access], low, high, default_text, "3" if obj_flags is None else str(obj_flags)]))
    ET.indent(root)
    ET.ElementTree(root).write(folder + "/generated.xdd", encoding="UTF-8", xml_declaration=True)
    with open(folder + "/generated.expected", "w", encoding="utf-8") as out:
        out.write("\n".join(expected) + "\n")


main()
