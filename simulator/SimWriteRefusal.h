// A write that the simulated device refuses: the host's write of one value to one object is
// answered with an SDO abort code in place of being stored, however often it comes; writes of
// other values to the object go through. Tests give it as "--fault:refuse@<index>.<subindex>=
// <value>:<abort code>" (numbers decimal or 0x hexadecimal).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <string>
#include <vector>

struct CSimWriteRefusal
{
    static constexpr const char* kKindName = "refuse";

    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    uint64_t m_value = 0;
    uint32_t m_abortCode = 0;

    // The text after "refuse@"; false and the reason for a malformed one.
    static bool Parse(const std::string& text, CSimWriteRefusal& refusal, CStdStr& error);
    // Whether the write of these bytes (little-endian, up to 8) is the refused one.
    bool Matches(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value) const;
};
