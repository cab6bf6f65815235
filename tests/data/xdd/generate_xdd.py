#!/usr/bin/python3
"""Writes generated.xdd, a device description made with xml.etree from the parameter table below,
and generated.expected, what the reader and the converters must make of each parameter (one line
per object entry: index, sub-index, name, CiA 301 data type, access type, low limit, high limit,
default value, PDO mapping, ObjFlags of the standard converter), computed here from the table
alone; and sections.xdd, a whole description with every section (identity, device manager with
CAN and EtherCAT information, diagnosis, errors, inputs and outputs, a data recorder, user levels
and CTO configurations, hardware, application process) over a generated parameter table.
Usage: generate_xdd.py OUTPUT_FOLDER, or generate_xdd.py --whole COUNT FILE for one whole
description of COUNT parameters (the large fixture the load tests and the benchmark make)."""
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


def sub(parent, tag, text=None, **attributes):
    element = ET.SubElement(parent, tag, attributes)
    if text is not None:
        element.text = text
    return element


def labels(parent, text, described=False):
    sub(parent, "label", text, lang="en")
    sub(parent, "label", text + " (de)", lang="de")
    if described:
        sub(parent, "description", "The " + text + " of the device, as the user sees it.", lang="en")


def reference(parent, tag, unique_id):
    element = sub(parent, tag)
    sub(element, "paramIDRef", uniqueIDRef=unique_id)
    return element


WHOLE_TYPES = ("UINT", "UDINT", "INT", "DINT", "USINT")


def whole_parameter(k):
    """uniqueID, index and type of the k-th parameter of a whole description."""
    return "P%05d" % k, 0x2000 + k, WHOLE_TYPES[k % len(WHOLE_TYPES)]


def device_identity(body):
    identity = sub(body, "DeviceIdentity")
    sub(identity, "vendorName", "Maker")
    labels(sub(identity, "deviceFamily"), "Drives")
    sub(identity, "productFamily", "Drive family")
    sub(identity, "productName", "Drive 70/10")
    sub(identity, "productPicture", "drive.png")
    labels(sub(identity, "productText"), "Servo drive")
    sub(identity, "orderNumber", "#x0005A3C1")
    for text, kind in (("0x0201", "SW"), ("0x0103", "HW"), ("7", "APPNB"), ("0x0010", "APPVER")):
        sub(identity, "version", text, versionType=kind)


def device_manager(body, count):
    manager = sub(body, "DeviceManager")
    info = sub(sub(sub(manager, "canOpenInformation"), "edsDevice"), "edsDeviceInfo")
    sub(info, "vendorId", "0x000000FB")
    for rate in (10, 20, 50, 125, 250, 500, 800, 1000):
        sub(info, "baudRate_%d" % rate, "false" if rate == 800 else "true")
    for name, text in (("simpleBootUpMaster", "false"), ("simpleBootUpSlave", "true"), ("granularity", "8"),
                       ("dynamicChannelsSupported", "false"), ("groupMessaging", "false"),
                       ("lssSupported", "true")):
        sub(info, name, text)
    esi = sub(sub(manager, "ethercatSlaveInformation"), "esiDevice")
    sub(esi, "Type", "Drive", ProductCode="#x00030924", RevisionNo="#x00010000")
    sub(esi, "Fmmu", "Outputs")
    sub(esi, "Fmmu", "Inputs")
    sub(esi, "Sm", "MBoxOut", DefaultSize="128", StartAddress="#x1000", ControlByte="#x26", Enable="1")
    sub(esi, "Sm", "MBoxIn", DefaultSize="128", StartAddress="#x1080", ControlByte="#x22", Enable="1")
    sub(sub(esi, "Eeprom"), "BootStrap", "#x0010800010108000")
    diagnosis = sub(manager, "deviceDiagnosis")
    for name in ("Mode.Off", "Mode.On"):
        solution = sub(diagnosis, "deviceErrorSolution")
        sub(solution, "wizard", type="diagnostic")
        sub(solution, "enumEntryIDRef", uniqueIDRef=name)
    for k in range(3):
        history = sub(diagnosis, "deviceDiagnosisHistory", uniqueID="Diagnosis%d" % k)
        for name in ("paramMaximumMessages", "paramNewestMessage", "paramLastMessage", "paramFirstMessageBuffer"):
            reference(history, name, whole_parameter(k)[0])
    errors = sub(manager, "deviceErrors")
    bitfield = sub(errors, "deviceErrorBitfield")
    reference(bitfield, "errorRegister", whole_parameter(1)[0])
    reference(bitfield, "warningMask", whole_parameter(2)[0])
    for bit in range(16):
        error = sub(bitfield, "deviceError", bit=str(bit))
        labels(error, "Error bit %d" % bit)
        sub(error, "wizard", type=("tuning", "diagnostic")[bit % 2])
    solution = sub(errors, "deviceErrorSolution")
    sub(solution, "wizard", type="tuning")
    sub(solution, "enumEntryIDRef", uniqueIDRef="Mode.On")
    history = sub(errors, "deviceErrorHistory", uniqueID="Errors")
    reference(history, "paramNumberOfErrors", whole_parameter(3)[0])
    reference(history, "paramFirstErrorBuffer", whole_parameter(4)[0])
    communication = sub(manager, "communicationErrors")
    for k in range(8):
        error = sub(communication, "communicationError", uniqueID="Comm%d" % k)
        labels(error, "Communication error %d" % k)
        sub(error, "errorCode", "0x%08X" % (0x05030000 + k))
    group = sub(sub(manager, "inputsOutputsList"), "inputsOutputs")
    for k in range(4):
        pin = sub(group, "digitalInputOutput", uniqueID="DIO%d" % k, id=str(k + 1))
        labels(pin, "Digital I/O %d" % (k + 1))
        reference(pin, "mask", whole_parameter(5)[0])
        reference(pin, "polarity", whole_parameter(6)[0])
        direction = sub(pin, "direction")
        sub(direction, "paramIDRef", uniqueIDRef=whole_parameter(7)[0])
        for name in ("inputDirection", "outputDirection"):
            side = sub(direction, name)
            labels(side, name)
            sub(side, "enumEntryIDRef", uniqueIDRef="Mode.On")
            reference(side, "functionalitySelection", whole_parameter(8)[0])
    for kind in ("digitalInput", "digitalOutput"):
        for k in range(8):
            pin = sub(group, kind, uniqueID="%s%d" % (kind, k), id=str(k + 1))
            labels(pin, "%s %d" % (kind, k + 1))
            for name in ("functionalitySelection", "functionalityState", "polarity", "mask", "state"):
                reference(pin, name, whole_parameter(9 + k)[0])
    for kind in ("analogInput", "analogOutput"):
        pin = sub(group, kind, uniqueID=kind + "0", id="1")
        labels(pin, kind)
        if kind == "analogInput":
            sub(pin, "potentiometerIDRef", uniqueIDRef="Pot0")
        reference(pin, "functionalitySelection", whole_parameter(20)[0])
        states = sub(pin, "functionalityStates")
        for value in (1, 2, 3):
            state = sub(states, "functionalityState", selectionValue=str(value))
            sub(state, "paramIDRef", uniqueIDRef=whole_parameter(20 + value)[0])
        reference(pin, "state", whole_parameter(24)[0])
    data_recorder(sub(manager, "dataRecorderList"))
    levels = sub(manager, "userLevelList")
    for name, password in (("Operator", ""), ("Service", "srv-2718"), ("Maker", "mk-3141")):
        level = sub(levels, "userLevel", uniqueID=name)
        labels(level, name)
        sub(level, "role", name.lower())
        if password:
            sub(level, "password", password)
    cto = sub(sub(manager, "ctoConfigurationList"), "ctoConfiguration", uniqueID="Cto0")
    sub(cto, "ctoPassword", "cto-1618")
    parameter = sub(cto, "ctoParameter", enum="Speed", enumValue="0x10")
    sub(parameter, "paramIDRef", uniqueIDRef=whole_parameter(0)[0])


def data_recorder(parent):
    recorder = sub(parent, "dataRecorder", uniqueID="Recorder")
    templates = sub(recorder, "recorderTemplateList")
    selection = sub(templates, "channelSelection", uniqueID="AllChannels")
    for k in range(4):
        sub(selection, "channelIDRef", uniqueIDRef="Channel%d" % k)
    selection = sub(templates, "parameterSelection", uniqueID="Recordable")
    for k in range(10):
        sub(selection, "paramIDRef", uniqueIDRef=whole_parameter(30 + k)[0])
    sub(sub(selection, "userLevels"), "userLevelIDRef", uniqueIDRef="Service")
    attribute = sub(templates, "triggerAttribute", type="edit", uniqueID="Level")
    labels(attribute, "Trigger level")
    for name in ("Rising", "Falling"):
        condition = sub(templates, "triggerCondition", uniqueID=name)
        reference(condition, "triggerConditionParam", whole_parameter(40)[0])
        reference(condition, "triggerConditionMode", whole_parameter(41)[0])
        for part, default in (("High", "100"), ("Low", "0"), ("Mask", "0xFFFFFFFF")):
            element = reference(condition, "triggerCondition" + part, whole_parameter(42)[0])
            sub(element, "defaultValue", default)
    buffer = sub(recorder, "buffer")
    for name in ("paramBuffer", "paramSamplingPeriod", "paramPrecedingSamplesRatio", "paramMaxNbOfSamples",
                 "paramNbOfRecordedSamples", "paramStartOffset"):
        reference(buffer, name, whole_parameter(43)[0])
    channels = sub(recorder, "channels")
    for k in range(4):
        channel = sub(channels, "channel", uniqueID="Channel%d" % k)
        labels(channel, "Channel %d" % (k + 1))
        sub(channel, "paramIDRef", uniqueIDRef=whole_parameter(44 + k)[0])
        channel_buffer = reference(channel, "channelBuffer", whole_parameter(48)[0])
        reference(channel_buffer, "paramBuffer", whole_parameter(48)[0])
        sub(sub(channel_buffer, "channelSubBuffers"), "paramIDRef", uniqueIDRef=whole_parameter(49)[0])
        sub(channel, "parameterSelectionIDRef", uniqueIDRef="Recordable")
    groups = sub(recorder, "triggerGroupSelection")
    group = sub(groups, "triggerGroup", uniqueID="Triggers")
    labels(group, "Triggers")
    selection = sub(group, "triggerSelection")
    channel_triggers = sub(selection, "channelSelectionIDRef", uniqueIDRef="AllChannels")
    mode = sub(sub(channel_triggers, "triggerModeSelection"), "triggerMode", uniqueID="Edge")
    labels(mode, "Edge")
    condition_values(mode, "Rising")
    trigger = sub(selection, "trigger", uniqueID="Free")
    labels(trigger, "Free trigger")
    condition_values(trigger, "Falling")
    configurations = sub(recorder, "recorderConfigurationList")
    for name, mode_text in (("Single", "singleTrigger"), ("Endless", "continuous")):
        configuration = sub(configurations, "recorderConfiguration", uniqueID=name)
        labels(configuration, name)
        value = sub(configuration, "configurationValue")
        sub(value, "paramIDRef", uniqueIDRef=whole_parameter(50)[0])
        sub(sub(value, "valueEntry"), "value", "1")
        sub(configuration, "acquisitionMode", mode_text)


def condition_values(parent, name):
    condition = sub(parent, "triggerConditionIDRef", uniqueIDRef=name)
    sub(sub(condition, "triggerConditionParamValue"), "selectedChannel")
    sub(sub(condition, "triggerConditionModeValue"), "enumEntryIDRef", uniqueIDRef="Mode.On")
    sub(sub(condition, "triggerConditionHighValue"), "triggerAttributeIDRef", uniqueIDRef="Level")
    sub(sub(condition, "triggerConditionLowValue"), "value", "5")


def application_process(body, count):
    process = sub(body, "ApplicationProcess")
    types = sub(process, "dataTypeList")
    enum = sub(types, "enum", uniqueID="ModeEnum")
    sub(sub(enum, "dataType"), "type", "USINT")
    for value, name in enumerate(("Mode.Off", "Mode.On")):
        entry = sub(enum, "enumEntry", uniqueID=name)
        sub(entry, "value", str(value))
        labels(entry, name)
    units = sub(sub(process, "unitsList"), "units", uniqueID="AxisUnits", kindOfAccess="Axis")
    quantity = sub(units, "unitPhysicalQuantity", uniqueID="Velocity", type="Velocity")
    labels(quantity, "Velocity")
    for name, multiplier in (("Rpm", "1"), ("Rps", "0.0166667")):
        unit = sub(quantity, "unit", uniqueID=name)
        labels(unit, name)
        sub(unit, "multiplier", multiplier)
    templates = sub(process, "templateList")
    flags = sub(templates, "flags", uniqueID="Plain")
    sub(flags, "Access", "rw")
    sub(flags, "Backup", "1")
    parameters = sub(process, "parameterList")
    for k in range(count):
        unique_id, index, type_name = whole_parameter(k)
        parameter = sub(parameters, "parameter", uniqueID=unique_id)
        sub(parameter, "index", "0x%04X" % index)
        sub(parameter, "subIndex", "0")
        labels(parameter, "Parameter %d" % k, described=True)
        if k % 50 == 7:
            sub(parameter, "dataTypeIDRef", uniqueIDRef="ModeEnum")
            sub(parameter, "access", "rw")
            sub(sub(parameter, "defaultValue"), "enumEntryIDRef", uniqueIDRef="Mode.On")
            continue
        sub(sub(parameter, "dataType"), "type", type_name)
        if k % 10 == 3:
            sub(parameter, "flagsIDRef", uniqueIDRef="Plain")
        else:
            sub(parameter, "access", ("rw", "ro")[k % 2])
        sub(parameter, "defaultValue", str(k % 100))
        allowed = sub(parameter, "allowedValues")
        value_range = sub(allowed, "range")
        sub(sub(value_range, "minValue"), "value", "0")
        sub(sub(value_range, "maxValue"), "value", "200")
        if k % 25 == 0:
            sub(parameter, "unitPhysicalQuantityIDRef", uniqueIDRef="Velocity")
    group = sub(sub(process, "parameterGroupList"), "parameterGroup", uniqueID="All", kindOfAccess="Axis")
    labels(group, "All")
    for k in range(0, count, 100):
        sub(group, "paramIDRef", uniqueIDRef=whole_parameter(k)[0])


def device_hardware(body):
    hardware = sub(body, "DeviceHardware")
    potentiometers = sub(hardware, "potentiometers")
    for k in range(2):
        sub(potentiometers, "potentiometer", uniqueID="Pot%d" % k, id=str(k + 1))
    group = sub(sub(hardware, "connectorsList"), "connectors", uniqueID="X", kindOfAccess="Axis")
    for k, kind in enumerate(("General", "Sensor", "Sensor")):
        connector = sub(group, "connector", uniqueID="X%d" % (k + 1), id=str(k + 1), type=kind, index="#x%02X" % k)
        labels(connector, "Connector X%d" % (k + 1))
        reference(connector, "functionalitySelection", whole_parameter(60 + k)[0])
    sub(sub(hardware, "cables"), "cable", uniqueID="Cable0")


def whole(count, path):
    root = ET.Element("ISO15745ProfileContainer")
    profile = sub(root, "Profile")
    sub(sub(profile, "ProfileHeader"), "ProfileName", "Whole")
    body = sub(profile, "ProfileBody")
    device_identity(body)
    device_manager(body, count)
    device_hardware(body)
    application_process(body, count)
    ET.indent(root)
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


def main():
    if sys.argv[1] == "--whole":
        whole(int(sys.argv[2]), sys.argv[3])
        return
    folder = sys.argv[1]
    whole(64, folder + "/sections.xdd")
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
