// Reads the ".sim" configuration files of the simulator: the device family and its object
// dictionary, one object a line (the format is described in simulator/README.md).
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimObjectDictionary.h"

#include <cstdint>
#include <string>

struct CSimDeviceConfig
{
    CStdStr m_family;
    CSimObjectDictionary m_dictionary;
};

class CSimConfigFile
{
public:
    static constexpr uint32_t kMaxFileSize = 1u << 20;
    static constexpr uint32_t kMaxObjectSize = 1u << 20;

    // Reads and parses the file; false and "<file>:<line>: <reason>" at the first fault.
    static bool Load(const std::string& path, CSimDeviceConfig& config, CStdStr& error);
    // Parses the text of a file; the source name begins each message.
    static bool Parse(const std::string& text, const CStdStr& sourceName, CSimDeviceConfig& config, CStdStr& error);
};
