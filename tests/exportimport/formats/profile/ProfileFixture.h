// Profile documents for the tests of the XML profile files: a device description cut to what
// the profile files look at, built from a table of parameters, and the helpers that load such a
// text into a file object, read a file's stored text and ask xmllint and python3 about it.
#pragma once

#include "core/platform/MemFile.h"
#include "exportimport/formats/profile/ProfileParameterFile.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolRun.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace profiletest
{
constexpr const char* kXmlLint = "/usr/bin/xmllint";
constexpr const char* kPython = "/usr/bin/python3";

struct SParameter
{
    SParameter(std::string uniqueID_, std::string index_, int subIndex_, std::string type_, std::string flags_,
               std::string actual_, std::string extra_ = "", std::string attributes_ = "")
        : uniqueID(std::move(uniqueID_)), index(std::move(index_)), subIndex(subIndex_), type(std::move(type_)),
          flags(std::move(flags_)), actual(std::move(actual_)), extra(std::move(extra_)),
          attributes(std::move(attributes_))
    {
    }

    std::string uniqueID;
    std::string index;      // the text of the index element
    int subIndex;           // -1: no subIndex element
    std::string type;       // a simple type name ("NAME:BYTES" with a size), "ref:ID" for a dataTypeIDRef, "" for none
    std::string flags;      // the flagsIDRef, "" for none
    std::string actual;     // the actualValue text, "-" for none
    std::string extra;      // further children, as they stand
    std::string attributes; // further attributes of the parameter element, as they stand
};

inline std::string ParameterElement(const SParameter& parameter)
{
    std::string text =
        "<parameter uniqueID=\"" + parameter.uniqueID + "\"" + parameter.attributes + "><index>" + parameter.index +
        "</index>" +
        (parameter.subIndex < 0 ? std::string() : "<subIndex>" + std::to_string(parameter.subIndex) + "</subIndex>") +
        "<label lang=\"en\">" + parameter.uniqueID + " label</label>";
    if (parameter.type.rfind("ref:", 0) == 0)
    {
        text += "<dataTypeIDRef uniqueIDRef=\"" + parameter.type.substr(4) + "\"/>";
    }
    else if (!parameter.type.empty())
    {
        // "NAME:BYTES" gives the type a size.
        const size_t colon = parameter.type.find(':');
        text += "<dataType><type>" + parameter.type.substr(0, colon) + "</type>" +
                (colon == std::string::npos ? std::string()
                                            : "<size unit=\"byte\">" + parameter.type.substr(colon + 1) + "</size>") +
                "</dataType>";
    }
    if (!parameter.flags.empty())
    {
        text += "<flagsIDRef uniqueIDRef=\"" + parameter.flags + "\"/>";
    }
    text += parameter.extra;
    if (parameter.actual != "-")
    {
        text += "<actualValue>" + parameter.actual + "</actualValue>";
    }
    return text + "</parameter>";
}

// The data types every document declares: the enumeration "Mode" (Slow 1, Fast 2, labels in
// English) over USINT and the array "Bytes" of four USINT.
inline std::string DataTypes()
{
    return "<dataTypeList>"
           "<array uniqueID=\"Bytes\"><subrange><lowerLimit>1</lowerLimit><upperLimit>4</upperLimit></subrange>"
           "<dataType><type>USINT</type></dataType></array>"
           "<enum uniqueID=\"Mode\"><dataType><type>USINT</type></dataType>"
           "<enumEntry uniqueID=\"Slow\"><value>1</value><label lang=\"en\">Slow</label></enumEntry>"
           "<enumEntry uniqueID=\"Fast\"><value>2</value><label lang=\"en\">Fast</label></enumEntry></enum>"
           "</dataTypeList>";
}

// The flags templates: "Saved" has Backup 1, "Volatile" Backup 0, "Leading" Backup 01.
inline std::string Templates()
{
    return "<templateList>"
           "<flags uniqueID=\"Saved\"><Access>rw</Access><Backup>1</Backup><Setting>0</Setting></flags>"
           "<flags uniqueID=\"Volatile\"><Access>rw</Access><Backup>0</Backup></flags>"
           "<flags uniqueID=\"Leading\"><Access>rw</Access><Backup>01</Backup></flags>"
           "</templateList>";
}

// A whole profile document with every section the reductions look at, and the unit "Tenth"
// (multiplier 0.1, label rpm) that only the description reader reads.
inline std::string Document(const std::vector<SParameter>& parameters, const std::string& bodyAttributes = "",
                            const std::string& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
{
    std::string text = declaration +
                       "<ProfileContainer><Profile><ProfileHeader><ProfileIdentification>Drive</ProfileIdentification>"
                       "<SecurityCode>4711</SecurityCode></ProfileHeader><ProfileBody" +
                       bodyAttributes +
                       "><DeviceIdentity><vendorName>Maker</vendorName>"
                       "<version versionType=\"SW\">0x2126</version><version versionType=\"hw\">0605</version>"
                       "<version versionType=\"APPNB\">1</version><version versionType=\"APPVER\">0x0002</version>"
                       "</DeviceIdentity><DeviceManager><userLevelList/></DeviceManager><DeviceHardware/>"
                       "<ApplicationProcess>" +
                       DataTypes() +
                       "<unitsList><units uniqueID=\"G\" kindOfAccess=\"Axis\"><unitPhysicalQuantity uniqueID=\"Q\" "
                       "type=\"Velocity\"><unit uniqueID=\"Tenth\"><label lang=\"en\">rpm</label>"
                       "<multiplier>0.1</multiplier><offset>0</offset></unit></unitPhysicalQuantity></units></unitsList>" +
                       Templates() + "<parameterList>";
    for (const SParameter& parameter : parameters)
    {
        text += ParameterElement(parameter);
    }
    return text + "</parameterList><parameterGroupList><parameterGroup uniqueID=\"G\" kindOfAccess=\"rw\">"
                  "<label lang=\"en\">G</label></parameterGroup></parameterGroupList></ApplicationProcess>"
                  "</ProfileBody></Profile></ProfileContainer>\n";
}

inline void Fill(CMemFile& file, const std::string& text)
{
    file.SetLength(0);
    file.SeekToBegin();
    file.Write(text.data(), text.size());
    file.SeekToBegin();
}

// The text without the line breaks and tabs of the printed layout.
inline std::string Compact(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t'; }), text.end());
    return text;
}

// The text the file object holds.
inline std::string Content(const CMemFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// The printed document of a profile file.
inline std::string Stored(CProfileParameterFile& profileFile)
{
    CMemFile file;
    return profileFile.Store(nullptr, file, nullptr) != 0 ? Content(file) : std::string();
}

// xmllint's exit status over the text (0: well-formed).
inline int XmlLint(const CTemporaryFolder& folder, const std::string& text)
{
    const std::string path = folder.WriteFile("lint.xml", text);
    return RunTool({kXmlLint, "--noout", "--nonet", path}, "/dev/null");
}

// uniqueID and the first actualValue text of every parameter element, as python3's xml.etree
// reads them from the text ("-" for a parameter without actualValue).
inline std::map<std::string, std::string> PythonActualValues(const CTemporaryFolder& folder, const std::string& text)
{
    const std::string path = folder.WriteFile("values.xml", text);
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "for p in ET.parse(sys.argv[1]).getroot().iter('parameter'):\n"
        "    v = p.find('actualValue')\n"
        "    t = '-' if v is None else (v.text or '')\n"
        "    sys.stdout.write(p.get('uniqueID') + '\\t' + t + '\\n')\n";
    const std::string scriptPath = folder.WriteFile("values.py", script);
    const std::string output = folder.PathOf("values.txt");
    std::map<std::string, std::string> values;
    if (RunTool({kPython, scriptPath, path}, output) != 0)
    {
        return values;
    }
    const std::string lines = folder.ReadFile("values.txt");
    size_t start = 0;
    while (start < lines.size())
    {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
        {
            values[line.substr(0, tab)] = line.substr(tab + 1);
        }
        start = end == std::string::npos ? lines.size() : end + 1;
    }
    return values;
}
} // namespace profiletest
