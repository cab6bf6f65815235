// The device list of the stand-in bridge library: the file that ZELTO_FTD2XX_DEVICES names, one
// connected device a line (README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SFtdiStandinDevice
{
    enum class EKind
    {
        Socket,
        Script
    };

    std::string serialNumber;
    uint32_t locationId = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    EKind kind = EKind::Socket;
    // The simulator's socket or the script file.
    std::string path;
};

// The devices of the file now; none without the variable or the file. Lines that do not parse
// are skipped.
std::vector<SFtdiStandinDevice> ReadFtdiStandinDevices();
