// CDriveHandlersBase: what the drive handlers of the Kora3 and Torv families share: the object of
// a transfer row, and how a handler reads its inputs and writes its returns.
#pragma once

#include <cstdint>

class CCommandRoot;

class CDriveHandlersBase
{
public:
    // One object of a transfer row: `size` bytes. A read answers the value, or only its bit `bit`,
    // in the return's own width; a failure of an optional read leaves 0 and the list goes on. A
    // write takes the next input, or `value` when constant.
    struct SObject
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint8_t size = 0;
        int8_t bit = -1;
        bool constant = false;
        uint32_t value = 0;
        bool optional = false;
    };

    // Input `index` as an unsigned value of its own width (at most 8 bytes); 0 when absent.
    static uint64_t Input(const CCommandRoot& command, int index);
    // Return `index` set to the low bytes of the value, in the return's own width.
    static void SetReturn(CCommandRoot& command, int index, uint64_t value);
};
