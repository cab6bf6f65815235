// A capture file of the frames on the simulated CAN bus: pcap with link type 227 (SocketCAN), one
// 16-byte record per frame (identifier in network byte order with bit 31 for an extended and bit 30
// for a remote frame, data length, three bytes 0, eight data bytes). Each record is flushed as it is
// written.
#pragma once

#include "simulator/SimPcapFile.h"

#include <cstdint>
#include <string>

class CSimCanPcapWriter
{
public:
    static constexpr uint32_t kLinkTypeSocketCan = 227;

    // Creates the file (replacing one there) and writes the file header.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file.IsOpen(); }
    bool WriteFrame(uint32_t identifier, bool extended, bool remote, uint8_t dlc, const uint8_t* data,
                    uint64_t timeMicroseconds);

private:
    CSimPcapFile m_file;
};
