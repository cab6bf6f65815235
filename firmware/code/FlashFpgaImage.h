// CFlashFpgaImage: an FPGA sub-image, its raw configuration data.
#pragma once

#include "firmware/code/FlashImage.h"

#include <vector>

class CFlashFpgaImage : public CFlashImage
{
public:
    using CFlashImage::CFlashImage;

    // With data only: writes the header and the data to
    // FlashImage-Fpga-<counter>-<address>-<payload size>.bin; true when the file was written.
    bool Dump(const CStdStr& folder) override;

    std::vector<uint8_t> m_data;
};
