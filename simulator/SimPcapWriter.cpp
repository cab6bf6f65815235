/*
 * Builds an IPv4 packet around each UDP payload and hands it to CSimPcapFile as one record.
 * Addresses and ports come in network order and are copied as they are, while lengths and
 * constants are host numbers written high byte first. The IPv4 checksum is filled in afterwards,
 * since it covers the finished header.
 */
#include "simulator/SimPcapWriter.h"

namespace
{
constexpr uint32_t kSnapLength = 65535;
constexpr size_t kIpv4HeaderSize = 20;
constexpr size_t kUdpHeaderSize = 8;
constexpr uint8_t kProtocolUdp = 17;
constexpr uint8_t kTimeToLive = 64;

void PutBig(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Network byte order kept as it is in memory.
void PutRaw(std::vector<uint8_t>& bytes, const void* value, size_t size)
{
    const auto* raw = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), raw, raw + size);
}

// Adds the ten 16-bit words of the header and folds the carries back in until none is left:
// 0x2FFFD becomes 0xFFFF, whose complement is 0. The checksum field must still hold 0 here.
uint16_t Ipv4Checksum(const uint8_t* header)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < kIpv4HeaderSize; i += 2)
    {
        sum += static_cast<uint32_t>(header[i] << 8 | header[i + 1]);
    }
    while (sum >> 16)
    {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum);
}
}

bool CSimPcapWriter::Open(const CStdStr& path, CStdStr& error)
{
    return m_file.Open(path, kSnapLength, kLinkTypeRawIpv4, error);
}

bool CSimPcapWriter::WriteDatagram(uint32_t source, uint16_t sourcePort, uint32_t destination,
                                   uint16_t destinationPort, const std::vector<uint8_t>& payload,
                                   uint64_t timeMicroseconds)
{
    const auto packetSize = static_cast<uint32_t>(kIpv4HeaderSize + kUdpHeaderSize + payload.size());
    std::vector<uint8_t> packet;
    // Version 4 and a header of five 32-bit words, which is kIpv4HeaderSize without options.
    PutBig(packet, 0x45, 1);
    PutBig(packet, 0, 1);
    // The total length counts both headers: a payload of 10 bytes gives 38.
    PutBig(packet, packetSize, 2);
    PutBig(packet, 0, 2);
    PutBig(packet, 0x4000, 2);
    PutBig(packet, kTimeToLive, 1);
    PutBig(packet, kProtocolUdp, 1);
    PutBig(packet, 0, 2);
    PutRaw(packet, &source, 4);
    PutRaw(packet, &destination, 4);
    const uint16_t checksum = Ipv4Checksum(packet.data());
    packet[10] = static_cast<uint8_t>(checksum >> 8);
    packet[11] = static_cast<uint8_t>(checksum & 0xFF);
    PutRaw(packet, &sourcePort, 2);
    PutRaw(packet, &destinationPort, 2);
    PutBig(packet, static_cast<uint32_t>(kUdpHeaderSize + payload.size()), 2);
    // No UDP checksum (0 is allowed over IPv4).
    PutBig(packet, 0, 2);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return m_file.WriteRecord(packet, timeMicroseconds);
}
