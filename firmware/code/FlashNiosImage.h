// CFlashNiosImage: a NIOS sub-image, a list of program records (CFlashNiosRecord: length,
// target address and data) that ends with a record of length 0.
#pragma once

#include "firmware/code/FlashImage.h"

#include <vector>

class CFlashNiosRecord
{
public:
    static constexpr uint32_t kHeadSize = 8;

    // The 8 head bytes: Length, then Address, little-endian.
    void GetHead(uint8_t head[kHeadSize]) const;

    uint32_t m_length = 0;
    uint32_t m_address = 0;
    std::vector<uint8_t> m_data;
};

class CFlashNiosImage : public CFlashImage
{
public:
    using CFlashImage::CFlashImage;

    // Writes the header to FlashImage-Nios-<counter>-<address>-<payload size>.bin and each record
    // to a file of its own beside it. Always true; the counter always moves.
    bool Dump(const CStdStr& folder) override;
    void AddRecord(CFlashNiosRecord record) { m_records.push_back(std::move(record)); }

    std::vector<CFlashNiosRecord> m_records;
};
