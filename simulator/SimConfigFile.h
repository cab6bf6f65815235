// Reads the ".sim" configuration files of the simulator: the device family and its object
// dictionary, one object a line, and for a controller the nodes of its networks, each with a
// dictionary of its own, and the files of an EtherCAT slave (the format is described in
// simulator/README.md).
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimObjectDictionary.h"

#include <cstdint>
#include <string>
#include <vector>

// A node on one of a controller's networks, with its own objects.
struct CSimNodeConfig
{
    uint16_t m_network = 0;
    uint8_t m_nodeId = 0;
    CSimObjectDictionary m_dictionary;
};

// A file that an EtherCAT slave serves over FoE: its name and its bytes, byte i being
// (i * 7 + i / 256) & 0xFF.
struct CSimFileConfig
{
    std::string m_name;
    std::vector<uint8_t> m_content;
};

struct CSimDeviceConfig
{
    CStdStr m_family;
    CSimObjectDictionary m_dictionary;
    std::vector<CSimNodeConfig> m_nodes;
    std::vector<CSimFileConfig> m_files;
};

class CSimConfigFile
{
public:
    static constexpr uint32_t kMaxFileSize = 1u << 20;
    static constexpr uint32_t kMaxObjectSize = 1u << 20;

    // Reads and parses the file; false and "<file>:<line>: <reason>" at the first fault.
    static bool Load(const std::string& path, CSimDeviceConfig& config, CStdStr& error);
    // The text of a regular file of at most kMaxFileSize bytes; false and "<file>: <reason>".
    static bool ReadFileText(const std::string& path, std::string& text, CStdStr& error);
    // Parses the text of a file; the source name begins each message.
    static bool Parse(const std::string& text, const CStdStr& sourceName, CSimDeviceConfig& config, CStdStr& error);
};

// The bytes of a text of hexadecimal digit pairs; false and the reason for any other text.
bool ParseSimHexBytes(const std::string& text, std::vector<uint8_t>& bytes, CStdStr& error);
