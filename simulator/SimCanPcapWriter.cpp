#include "simulator/SimCanPcapWriter.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kMagic = 0xA1B2C3D4;
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 4;
constexpr uint32_t kRecordSize = 16;
constexpr uint32_t kExtendedFlag = 0x80000000;
constexpr uint32_t kRemoteFlag = 0x40000000;

void PutLittle(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
}

CSimCanPcapWriter::~CSimCanPcapWriter()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
    }
}

bool CSimCanPcapWriter::Open(const std::string& path, std::string& error)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr)
    {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> header;
    PutLittle(header, kMagic, 4);
    PutLittle(header, kVersionMajor, 2);
    PutLittle(header, kVersionMinor, 2);
    PutLittle(header, 0, 4);
    PutLittle(header, 0, 4);
    PutLittle(header, kRecordSize, 4);
    PutLittle(header, kLinkTypeSocketCan, 4);
    const bool written = std::fwrite(header.data(), 1, header.size(), m_file) == header.size() && std::fflush(m_file) == 0;
    if (!written)
    {
        error = "cannot write " + path;
    }
    return written;
}

bool CSimCanPcapWriter::WriteFrame(uint32_t identifier, bool extended, bool remote, uint8_t dlc,
                                   const uint8_t* data, uint64_t timeMicroseconds)
{
    if (m_file == nullptr)
    {
        return false;
    }
    std::vector<uint8_t> record;
    PutLittle(record, static_cast<uint32_t>(timeMicroseconds / 1000000), 4);
    PutLittle(record, static_cast<uint32_t>(timeMicroseconds % 1000000), 4);
    PutLittle(record, kRecordSize, 4);
    PutLittle(record, kRecordSize, 4);
    const uint32_t canId = identifier | (extended ? kExtendedFlag : 0) | (remote ? kRemoteFlag : 0);
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        record.push_back(static_cast<uint8_t>(canId >> shift));
    }
    record.push_back(dlc);
    record.insert(record.end(), 3, 0);
    record.insert(record.end(), data, data + 8);
    return std::fwrite(record.data(), 1, record.size(), m_file) == record.size() && std::fflush(m_file) == 0;
}
