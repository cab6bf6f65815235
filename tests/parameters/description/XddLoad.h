// Loading a device description the way the description files do (parse, profile, application
// process, link pass) into records the test keeps, and the frame that wraps an ApplicationProcess
// body into a whole document.
#pragma once

#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EddFile.h"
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

// A parameter element with the given uniqueID, index, sub-index children and further children.
inline std::string Parameter(const std::string& uniqueID, const std::string& index, const std::string& subIndex,
                             const std::string& children = "<dataType><type>UINT</type></dataType><access>rw</access>",
                             const std::string& attributes = "")
{
    return "<parameter uniqueID=\"" + uniqueID + "\"" + attributes + "><index>" + index + "</index>" + subIndex +
           "<label lang=\"en\">" + uniqueID + "</label>" + children + "</parameter>";
}
} // namespace XddTest
