// CFlashSection: one named block of a firmware image's memory content and the address at which
// it belongs. GetSectionNameSuffix reads the three-character tag that marks a section's role,
// such as CRC in Boot_CRC.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CFlashSection
{
public:
    CStdStr m_name;
    // Second text of the section; "NoCRC" (in any case) keeps it out of every CRC range.
    CStdStr m_attributes;
    // Start address in the image's address units.
    uint32_t m_address = 0;
    // Declared size of the content in bytes.
    uint32_t m_size = 0;
};

// The characters after the last '_' of the section's name when exactly three follow it, else
// the empty text. Always true.
bool GetSectionNameSuffix(const CFlashSection& section, CStdStr& suffix);
