// The adapters of the stand-in CAN libraries: the file that ZELTO_CAN_ADAPTERS names, one adapter a
// line (README.md), read again whenever a library lists or opens its adapters (and parsed again
// when its bytes changed), and the record of the calls that program a controller, appended to
// "<file>.calls".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SCanStandinAdapter
{
    // "vci", "vci2", "vector", "kvaser", "xnet" or "nican".
    std::string library;
    std::string description;
    std::string serialNumber;
    uint32_t channels = 0;
    std::string transceiver;
};

struct SCanStandinConfiguration
{
    std::vector<SCanStandinAdapter> adapters;
    // The major version that the VCI library reports ("vci-major <n>", 4 without the line).
    uint32_t vciMajorVersion = 4;
};

// The file now; no adapter without the variable or the file. Lines that do not parse are skipped.
SCanStandinConfiguration ReadCanStandinConfiguration();
// The adapters of one library, in file order.
std::vector<SCanStandinAdapter> ReadCanStandinAdapters(const std::string& library);
// Appends the line to the call record; nothing without the variable.
void RecordCanStandinCall(const std::string& line);
