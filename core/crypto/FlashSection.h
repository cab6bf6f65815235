// CFlashSection: one named block of a firmware image's memory content and the address at which
// it belongs. GetSectionNameSuffix reads the three-character tag that marks a section's role,
// such as CRC in Boot_CRC; GetKind reads the one-character kind in front of the first '_', such
// as P in P_Main.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

class CFlashSection
{
public:
    // Assigns the texts, number, address and size, and copies the data through SetData, whose
    // result is the answer.
    bool Set(const CStdStr& name, const CStdStr& attributes, uint32_t number, uint32_t address, uint32_t size,
             const uint8_t* data, uint32_t length);
    // Set with the number 0.
    bool SetContent(const CStdStr& name, const CStdStr& attributes, uint32_t address, uint32_t size,
                    const uint8_t* data, uint32_t length);
    // Replaces the data by a copy of length bytes; false, and nothing changed, for no data or 0.
    bool SetData(const uint8_t* data, uint32_t length);
    const std::vector<uint8_t>& GetData() const { return m_data; }
    uint32_t GetDataLength() const { return static_cast<uint32_t>(m_data.size()); }
    // The first character of the name when the name's first '_' is its second character, else
    // the empty text. Always true.
    bool GetKind(CStdStr& kind) const;

    CStdStr m_name;
    // Second text of the section; "NoCRC" (in any case) keeps it out of every CRC range.
    CStdStr m_attributes;
    // Section number; 0 when not set.
    uint32_t m_number = 0;
    // Start address in the image's address units.
    uint32_t m_address = 0;
    // Declared size of the content in bytes (the plain length of a record).
    uint32_t m_size = 0;
    // 1 for a section that only stands for a stretch of a flat image; it is never written as a record.
    int m_gapFlag = 0;
    // The list's address unit, stamped on the section by the list's unit detection.
    uint32_t m_addressUnit = 1;

private:
    std::vector<uint8_t> m_data;
};

// The characters after the last '_' of the section's name when exactly three follow it, else
// the empty text. Always true.
bool GetSectionNameSuffix(const CFlashSection& section, CStdStr& suffix);
