// CAutoLinkerMemoryParser: finds the data regions of a flat memory image, runs of data that more
// than 512 erased 16-bit words (0xFFFF) separate. The regions are named "F_Data0", "F_Data1", ...
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAutoLinkerMemoryParser
{
public:
    // One region found: its name, byte address, length in bytes and (empty) attributes.
    class CSectionElement
    {
    public:
        virtual ~CSectionElement() = default;

        CStdStr m_name;
        uint32_t m_address = 0;
        uint32_t m_length = 0;
        CStdStr m_attributes;
    };

    // The buffer is borrowed; base is the byte address of its first byte.
    CAutoLinkerMemoryParser(const uint8_t* buffer, uint64_t base, uint64_t length);

    // Finds the regions again. False only for a missing buffer with a length.
    bool Parse();
    void AddElement(const CStdStr& name, uint32_t address, uint32_t length, const CStdStr& attributes);
    void RemoveAll();
    const std::vector<std::unique_ptr<CSectionElement>>& GetElements() const { return m_elements; }

private:
    // Scans from the offset; answers the bytes scanned and, when it found a region of more than
    // its opening word, the region's start and end offsets.
    uint64_t ScanRegion(uint64_t offset, bool& found, uint64_t& start, uint64_t& end) const;

    const uint8_t* m_buffer;
    uint64_t m_base;
    uint64_t m_length;
    std::vector<std::unique_ptr<CSectionElement>> m_elements;
};
