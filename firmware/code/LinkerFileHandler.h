// CLinkerFileHandler: the base of the sources that split a flat memory image into sections. The
// base knows no sections: every operation answers false or 0.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CLinkerFileHandler
{
public:
    virtual ~CLinkerFileHandler() = default;

    virtual bool Parse();
    virtual bool ParseFile(const CStdStr& fileName);
    virtual uint32_t GetSectionCount() const;
    // The section at the index: its texts, unit address and data within the image.
    virtual bool GetSection(uint32_t index, CStdStr& name, CStdStr& attributes, uint32_t& address,
                            const uint8_t*& data, uint32_t& length, int flag) const;
};
