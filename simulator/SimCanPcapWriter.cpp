/*
 * Lays out CAN frames as 16-byte SocketCAN records for the capture file, which Open must have
 * opened first.
 */
#include "simulator/SimCanPcapWriter.h"

#include <vector>

namespace
{
constexpr uint32_t kRecordSize = 16;
constexpr uint32_t kExtendedFlag = 0x80000000;
constexpr uint32_t kRemoteFlag = 0x40000000;
}

bool CSimCanPcapWriter::Open(const std::string& path, std::string& error)
{
    CStdStr text;
    if (!m_file.Open(CStdStr(path), kRecordSize, kLinkTypeSocketCan, text))
    {
        error = text;
        return false;
    }
    return true;
}

bool CSimCanPcapWriter::WriteFrame(uint32_t identifier, bool extended, bool remote, uint8_t dlc,
                                   const uint8_t* data, uint64_t timeMicroseconds)
{
    std::vector<uint8_t> record;
    // The flags share the word with the identifier: a remote frame 0x123 becomes 0x40000123.
    const uint32_t canId = identifier | (extended ? kExtendedFlag : 0) | (remote ? kRemoteFlag : 0);
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        record.push_back(static_cast<uint8_t>(canId >> shift));
    }
    record.push_back(dlc);
    // Padding that brings the record to kRecordSize: 4 + 1 + 3 + 8 = 16. All 8 data bytes are read
    // whatever the dlc.
    record.insert(record.end(), 3, 0);
    record.insert(record.end(), data, data + 8);
    return m_file.WriteRecord(record, timeMicroseconds);
}
