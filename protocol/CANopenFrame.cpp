/*
 * Fills a frame from raw bytes, clearing it first so that data bytes past the copied length stay
 * zero.
 */
#include "protocol/CANopenFrame.h"

#include <algorithm>

bool CCANopenFrame::Init(uint32_t frameCobId, const uint8_t* bytes, uint32_t length)
{
    Clear();
    if (bytes == nullptr)
    {
        return false;
    }
    cobId = frameCobId;
    dlc = static_cast<uint16_t>(std::min<uint32_t>(length, kMaximumLength));
    std::copy_n(bytes, dlc, data.begin());
    return true;
}
