// A pcap capture file: the file header with its link type, then one record per packet with its
// time stamp. Each record is flushed as it is written, so that a capture can be read while the
// simulator runs. The packet layouts of the link types are the writers' own (CSimPcapWriter,
// CSimCanPcapWriter).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CSimPcapFile
{
public:
    CSimPcapFile() = default;
    CSimPcapFile(const CSimPcapFile&) = delete;
    CSimPcapFile& operator=(const CSimPcapFile&) = delete;
    ~CSimPcapFile();

    // Creates the file (replacing one there) and writes the file header.
    bool Open(const CStdStr& path, uint32_t snapLength, uint32_t linkType, CStdStr& error);
    bool IsOpen() const { return m_file != nullptr; }
    // One packet, whole; false when the file is not open or the write failed.
    bool WriteRecord(const std::vector<uint8_t>& packet, uint64_t timeMicroseconds);

private:
    FILE* m_file = nullptr;
};
