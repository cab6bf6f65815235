// CAutoLinkerFileHandler: the section source over a flat memory image that finds its data
// regions by scanning (CAutoLinkerMemoryParser). It names no sections of its own: the image is
// taken whole, as the gap before the first section.
#pragma once

#include "firmware/code/AutoLinkerMemoryParser.h"
#include "firmware/code/LinkerFileHandler.h"

class CAutoLinkerFileHandler : public CLinkerFileHandler
{
public:
    // The buffer is borrowed; base is the byte address of its first byte.
    CAutoLinkerFileHandler(const uint8_t* buffer, uint64_t base, uint64_t length);

    bool Parse() override;
    // The name is not used: the same as Parse.
    bool ParseFile(const CStdStr& fileName) override;
    // The number of data regions found.
    uint32_t GetSectionCount() const override;
    // The stretch from the address up to the section after the index (index -1: the first), or
    // to the image's end when there is none: "GapSection" with its bytes. False when the stretch
    // is empty or the address lies outside the image.
    bool GetGap(int index, uint64_t address, CStdStr& name, CStdStr& attributes, uint64_t& gapAddress,
                const uint8_t*& data, uint64_t& length) const;

private:
    const uint8_t* m_buffer;
    uint64_t m_base;
    uint64_t m_length;
    CAutoLinkerMemoryParser m_parser;
};
