#include "core/command/ValueBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Numbered(uint32_t size, uint8_t first)
{
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

Bytes ValueOf(const CValueBytes& value)
{
    return Bytes(value.Data(), value.Data() + value.Size());
}
}

// One value written again and again with other sizes: inside the object, then in the vector,
// which grows and shrinks; each write leaves exactly the bytes written.
TEST(ValueBytes, EachAssignLeavesExactlyTheBytesWritten)
{
    const uint32_t sizes[] = {3, 8, 0, 9, 300, 5, 0, 1, 1000, 2};
    CValueBytes value;
    uint8_t first = 0x10;
    for (const uint32_t size : sizes)
    {
        SCOPED_TRACE(size);
        const Bytes bytes = Numbered(size, first++);
        value.Assign(bytes.data(), size);
        EXPECT_EQ(value.Size(), size);
        EXPECT_EQ(ValueOf(value), bytes);
    }
}

// A value set from a part of itself keeps those bytes.
TEST(ValueBytes, AssignFromItsOwnBytes)
{
    const Bytes bytes = Numbered(40, 1);
    CValueBytes value;
    value.Assign(bytes.data(), 40);
    value.Assign(value.Data() + 10, 20);
    EXPECT_EQ(ValueOf(value), Bytes(bytes.begin() + 10, bytes.begin() + 30));
    value.Assign(value.Data(), value.Size());
    EXPECT_EQ(ValueOf(value), Bytes(bytes.begin() + 10, bytes.begin() + 30));
}
