// A capture file of what the simulator received over UDP: pcap with link type 101 (raw IPv4), one
// record per datagram with an IPv4 and a UDP header before the payload, so that tools such as
// tshark decode the frames. Each record is flushed as it is written.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimPcapFile.h"

#include <cstdint>
#include <vector>

class CSimPcapWriter
{
public:
    static constexpr uint32_t kLinkTypeRawIpv4 = 101;

    // Creates the file (replacing one there) and writes the file header.
    bool Open(const CStdStr& path, CStdStr& error);
    bool IsOpen() const { return m_file.IsOpen(); }
    // One datagram; addresses and ports in network byte order.
    bool WriteDatagram(uint32_t source, uint16_t sourcePort, uint32_t destination, uint16_t destinationPort,
                       const std::vector<uint8_t>& payload, uint64_t timeMicroseconds);

private:
    CSimPcapFile m_file;
};
