// Loading a device description the way the description files do (parse, profile, application
// process, link pass) into records the test keeps, and the frame that wraps an ApplicationProcess
// body into a whole document.
#pragma once

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EddFile.h"
#include "parameters/description/LegacyParameterDictionaryConverter.h"
#include "parameters/description/StandardParameterDictionaryConverter.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace XddTest
{
inline std::string Frame(const std::string& applicationProcessBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ISO15745ProfileContainer>"
           "<Profile><ProfileHeader/><ProfileBody><ApplicationProcess>" +
           applicationProcessBody + "</ApplicationProcess></ProfileBody></Profile></ISO15745ProfileContainer>";
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string DataPath(const std::string& name)
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/xdd/" + name;
}

struct SLoad
{
    CEddFile reader;
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;
    CApplicationProcess process;
    bool parsed = false;
    bool profile = false;
    bool read = false;
    bool linked = false;

    // Parse, ReadProfile("en"), ReadApplicationProcess and, when that read, the link pass.
    explicit SLoad(const std::string& document)
    {
        parsed = reader.ParseDocument(document.data(), document.size());
        profile = parsed && reader.ReadProfile("en", nullptr, &identity, &manager, &hardware, &process);
        read = profile && reader.ReadApplicationProcess(&process);
        linked = read && reader.ResolveReferences(&identity, &manager, &hardware, &process);
    }

    CParameterDictionary& Dictionary() { return process.GetDictionary(); }
    CParameterEntry* Entry(const char* uniqueID) { return process.GetDictionary().FindParameterEntry(uniqueID); }
    bool Logged(const std::string& part) const
    {
        for (const CStdStr& line : reader.GetLogLines())
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
};

// What the description file does with a converter: every top-level entry in list order, stopping
// at the first that fails, then the sort.
inline bool Convert(CApplicationProcess& process, CParameterDictionaryConverter& converter, CObjectDictionary& objects)
{
    converter.SetTemplates(&process.GetTemplates());
    objects.Clear();
    bool converted = true;
    for (const auto& entry : process.GetDictionary().GetEntries())
    {
        if (!converter.ConvertEntry(entry.get(), &objects))
        {
            converted = false;
            break;
        }
    }
    return objects.Sort() && converted;
}

// The converters by kind: 1 standard, 2 legacy.
inline std::unique_ptr<CParameterDictionaryConverter> MakeConverter(int kind)
{
    if (kind == 1)
    {
        return std::make_unique<CStandardParameterDictionaryConverter>();
    }
    return std::make_unique<CLegacyParameterDictionaryConverter>();
}

// One line per object entry of a converted dictionary: what a DCF would say of it.
inline std::string DumpObjects(const CObjectDictionary& objects)
{
    std::ostringstream dump;
    for (const auto& base : objects.GetEntries())
    {
        dump << base->m_index << ' ' << int(base->m_objectType) << ' ' << base->m_parameterName;
        if (const auto* entry = dynamic_cast<const CObjectEntry*>(base.get()))
        {
            dump << ' ' << int(entry->m_subIndex) << ' ' << entry->m_dataType << ' ' << entry->m_accessType << ' '
                 << entry->m_defaultValue << ' ' << entry->m_lowLimit << ' ' << entry->m_highLimit << ' '
                 << entry->m_objFlags;
        }
        dump << '\n';
    }
    return dump.str();
}

// A whole load through CEddFile::Load into records the test keeps.
struct SWholeLoad
{
    CEddFile reader;
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;
    CApplicationProcess process;
    bool read = false;
    bool linked = false;

    explicit SWholeLoad(const std::string& document)
    {
        read = reader.Load(document.data(), document.size(), &identity, &manager, &hardware, &process, &linked);
    }

    bool Logged(const std::string& part) const
    {
        for (const CStdStr& line : reader.GetLogLines())
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
};

// A document of the four sections, each given whole (an empty text leaves the section out).
inline std::string Sections(const std::string& identity, const std::string& manager, const std::string& hardware,
                            const std::string& process)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ISO15745ProfileContainer><Profile><ProfileBody>" +
           identity + manager + hardware + process + "</ProfileBody></Profile></ISO15745ProfileContainer>";
}

// A DeviceManager element holding the children and an empty user level list.
inline std::string Manager(const std::string& children)
{
    return "<DeviceManager>" + children + "<userLevelList/></DeviceManager>";
}

// A parameter element with the given uniqueID, index, sub-index children and further children.
inline std::string Parameter(const std::string& uniqueID, const std::string& index, const std::string& subIndex,
                             const std::string& children = "<dataType><type>UINT</type></dataType><access>rw</access>",
                             const std::string& attributes = "")
{
    return "<parameter uniqueID=\"" + uniqueID + "\"" + attributes + "><index>" + index + "</index>" + subIndex +
           "<label lang=\"en\">" + uniqueID + "</label>" + children + "</parameter>";
}
} // namespace XddTest
