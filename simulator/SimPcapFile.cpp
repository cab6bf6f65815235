/*
 * Writes a pcap capture byte by byte in little-endian order, whatever the order of the host. Open
 * creates the file and flushes its 24-byte header; WriteRecord then appends one packet per call
 * through the same handle, which the destructor closes. Open has to come before the first record.
 */
#include "simulator/SimPcapFile.h"

#include "simulator/SimText.h"

#include <cerrno>
#include <cstring>

namespace
{
constexpr uint32_t kMagic = 0xA1B2C3D4;
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 4;

void PutLittle(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        // The lowest byte goes first: 0xA1B2C3D4 in four bytes becomes D4 C3 B2 A1, from which a
        // reader learns the byte order of the file.
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
}

CSimPcapFile::~CSimPcapFile()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
    }
}

bool CSimPcapFile::Open(const CStdStr& path, uint32_t snapLength, uint32_t linkType, CStdStr& error)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr)
    {
        error = CStdStr("cannot create " + MakeSimPrintable(path) + ": " + std::strerror(errno));
        return false;
    }
    std::vector<uint8_t> header;
    PutLittle(header, kMagic, 4);
    PutLittle(header, kVersionMajor, 2);
    PutLittle(header, kVersionMinor, 2);
    PutLittle(header, 0, 4);
    PutLittle(header, 0, 4);
    PutLittle(header, snapLength, 4);
    PutLittle(header, linkType, 4);
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size() || std::fflush(m_file) != 0)
    {
        error = CStdStr("cannot write " + MakeSimPrintable(path));
        return false;
    }
    return true;
}

bool CSimPcapFile::WriteRecord(const std::vector<uint8_t>& packet, uint64_t timeMicroseconds)
{
    if (m_file == nullptr)
    {
        return false;
    }
    const auto size = static_cast<uint32_t>(packet.size());
    std::vector<uint8_t> record;
    // The stamp is split into seconds and remaining microseconds: 2500000 gives 2 and 500000.
    PutLittle(record, static_cast<uint32_t>(timeMicroseconds / 1000000), 4);
    PutLittle(record, static_cast<uint32_t>(timeMicroseconds % 1000000), 4);
    // Captured and original length are equal, since the packet is stored whole.
    PutLittle(record, size, 4);
    PutLittle(record, size, 4);
    record.insert(record.end(), packet.begin(), packet.end());
    return std::fwrite(record.data(), 1, record.size(), m_file) == record.size() && std::fflush(m_file) == 0;
}
