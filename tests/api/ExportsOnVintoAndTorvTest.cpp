// KMX2_OpenDevice, KMX2_GetObject and KMX2_SetObject on the simulated Torv and Vinto drives over
// "ZELTO SERIAL V2" / "RS232": expedited and segmented reads and writes, a read shorter than asked,
// the family's own serial number object, and a device refusal passed up with its code.
#include "api/Tarvex.h"
#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One row per drive family: device and model feed the fixture's overrides, name is the text
// expected from object 0x1008, and the last two say where the serial number is read.
struct SFamily
{
    const char* device;
    const char* model;
    const char* name;
    WORD serialIndex;
    BYTE serialSubIndex;
};

const SFamily kFamilies[] = {
    {"TORV", "Torv", "Torv Simulator", 0x2004, 0},
    {"VINTO", "Vinto", "Vinto Simulator", 0x2100, 1},
};

class ExportsOnVintoAndTorvTest : public CExportsOnSimulatorTest, public ::testing::WithParamInterface<SFamily>
{
protected:
    std::string ModelName() const override { return GetParam().model; }
    std::string DeviceName() const override { return GetParam().device; }
};

// The text becomes the suffix of the test name, so each row's device must be unique and hold only
// letters, digits or underscores.
std::string FamilyName(const ::testing::TestParamInfo<SFamily>& info)
{
    return info.param.device;
}
}

TEST_P(ExportsOnVintoAndTorvTest, ObjectsAreReadAndWrittenWhole)
{
    BYTE word[2] = {};
    DWORD read = 0;
    DWORD code = 0xABCD;
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x6041, 0, word, 2, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(code, 0u);

    // More bytes asked than the name has: the name, then zeros.
    BYTE name[20];
    // The non-zero fill shows that the trailing zeros come from the call and not from the buffer.
    std::memset(name, 0xEE, sizeof(name));
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1008, 0, name, sizeof(name), &read, &code)) << std::hex << code;
    const std::string expected = GetParam().name;
    // The count is the name's own length, not the 20 asked: 14 for "Torv Simulator", which leaves
    // 6 zeros.
    EXPECT_EQ(read, expected.size());
    std::vector<BYTE> padded(expected.begin(), expected.end());
    padded.resize(sizeof(name), 0);
    EXPECT_EQ(std::vector<BYTE>(name, name + sizeof(name)), padded);

    // 300 bytes: segments of 255 and 45.
    std::vector<BYTE> written(300);
    for (size_t i = 0; i < written.size(); ++i)
    {
        // 11 is odd, so the pattern repeats only after 256 bytes: byte 0 is 3 and byte 255, the
        // first of the second segment, is 248, so swapped segments would show.
        written[i] = static_cast<BYTE>(i * 11 + 3);
    }
    DWORD count = 0;
    EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, written.data(), 300, &count, &code)) << std::hex << code;
    EXPECT_EQ(count, 300u);
    std::vector<BYTE> back(300);
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x2201, 0, back.data(), 300, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 300u);
    EXPECT_EQ(back, written);

    uint64_t serialNumber = 0;
    EXPECT_TRUE(KMX2_GetObject(m_handle, GetParam().serialIndex, GetParam().serialSubIndex,
                               reinterpret_cast<BYTE*>(&serialNumber), 8, &read, &code))
        << std::hex << code;
    EXPECT_EQ(read, 8u);
    // The eight bytes are compared as a host integer, so they must arrive low byte first: 21 43,
    // then zeros.
    EXPECT_EQ(serialNumber, 0x4321u);
}

TEST_P(ExportsOnVintoAndTorvTest, ADeviceRefusalComesWithItsCode)
{
    // Low byte first: 11 is accepted here, and the 15 written below is then refused.
    BYTE limit[2] = {11, 0};
    DWORD count = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetObject(m_handle, 0x5F10, 0, limit, 2, &count, &code)) << std::hex << code;
    BYTE function[2] = {15, 0};
    EXPECT_FALSE(KMX2_SetObject(m_handle, 0x3151, 1, function, 2, &count, &code));
    EXPECT_EQ(code, 0x06090031u);
    // The variable is shared with the accepted write, so the refused call has to report 0 itself.
    EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, ExportsOnVintoAndTorvTest, ::testing::ValuesIn(kFamilies), FamilyName);
