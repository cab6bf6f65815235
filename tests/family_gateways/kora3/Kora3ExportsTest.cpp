// KMX2_OpenDevice, KMX2_GetObject, KMX2_SetObject and KMX2_GetErrorInfo on the simulated Kora3
// drive over "ZELTO SERIAL V2" / "RS232": reads and writes of every size, a read shorter than
// asked, and a device refusal passed up with its code.
#include "api/Tarvex.h"

#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Calls the exported C functions on m_handle, which the fixture base supplies; the two overrides
// tell that base which model and device to use. One test writes object 0x2201 at several sizes and
// compares what comes back, then reads a text shorter than its buffer. The other reads an object
// the device refuses and passes the resulting code to KMX2_GetErrorInfo.
class Kora3ExportsTest : public CExportsOnSimulatorTest
{
protected:
    std::string ModelName() const override { return "Kora3"; }
    std::string DeviceName() const override { return "KORA3"; }
};
}

TEST_F(Kora3ExportsTest, ObjectsOfEverySizeAndAShortOne)
{
    DWORD code = 0xABCD;
    DWORD count = 0;
    BYTE three[3] = {1, 2, 3};
    EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, three, 3, &count, &code)) << std::hex << code;
    EXPECT_EQ(count, 3u);
    for (DWORD size : {4u, 5u, 8u, 200u, 1000u})
    {
        SCOPED_TRACE(size);
        std::vector<BYTE> written(size);
        for (size_t i = 0; i < written.size(); ++i)
        {
            // The pattern starts at the size, so bytes left from the round before do not match:
            // byte 0 is 4 for size 4 and 5 for size 5.
            written[i] = static_cast<BYTE>(i * 7 + size);
        }
        EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, written.data(), size, &count, &code)) << std::hex << code;
        EXPECT_EQ(count, size);
        std::vector<BYTE> back(size);
        DWORD read = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x2201, 0, back.data(), size, &read, &code)) << std::hex << code;
        EXPECT_EQ(read, size);
        EXPECT_EQ(back, written);
    }
    BYTE name[20];
    // The 0xEE fill shows that the read itself clears the tail: the text takes 15 of the 20 bytes,
    // and the last 5 must come back as 0.
    std::memset(name, 0xEE, sizeof(name));
    DWORD read = 0;
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1008, 0, name, sizeof(name), &read, &code)) << std::hex << code;
    const std::string expected = "Kora3 Simulator";
    EXPECT_EQ(read, expected.size());
    std::vector<BYTE> padded(expected.begin(), expected.end());
    padded.resize(sizeof(name), 0);
    EXPECT_EQ(std::vector<BYTE>(name, name + sizeof(name)), padded);
}

TEST_F(Kora3ExportsTest, ADeviceRefusalComesWithItsCode)
{
    BYTE value[4] = {};
    DWORD read = 0;
    DWORD code = 0;
    EXPECT_FALSE(KMX2_GetObject(m_handle, 0x5FFE, 0, value, 4, &read, &code));
    EXPECT_EQ(code, 0x06020000u);
    char text[200] = {};
    EXPECT_TRUE(KMX2_GetErrorInfo(nullptr, code, text, sizeof(text)));
    EXPECT_NE(std::strlen(text), 0u);
}
