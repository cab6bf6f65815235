// The exports called in the test's own process: error texts and driver information with their
// buffer sizes, and, on the simulated Kora4, object reads and writes, the node id and the
// protocol stack settings.
#include "api/Tarvex.h"

#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/ModuleVersion.h"
#include "tests/support/LargestAllocation.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kUntouched = 0xABCD;
constexpr WORD kDomainIndex = 0x2201;

TEST(ExportsErrorInfoTest, TheTextIsCopiedOnlyWhenItFitsWithItsZero)
{
    struct SCase
    {
        DWORD code;
        WORD size;
        BOOL result;
        const char* text;  // null: nothing copied
    };
    const SCase cases[] = {
        {0x10000003, 17, 1, "Handle not valid"},
        {0x10000003, 16, 0, nullptr},
        {0x10000003, 0, 0, nullptr},
        {0x10000005, 200, 1, "Bad device name"},
        // Known to no table: "Unknown Error", and false.
        {0x7654321, 200, 0, "Unknown Error"},
        {0x7654321, 13, 0, nullptr},
        // Found by its low 16 bits among the device error-register texts.
        {0x00002310, 200, 1, "Over Current"},
        // The library's code 0 has the empty text.
        {0, 1, 1, ""},
    };
    for (const SCase& c : cases)
    {
        char text[256];
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(KMX2_GetErrorInfo(nullptr, c.code, text, c.size), c.result) << std::hex << c.code << " " << c.size;
        if (c.text != nullptr)
        {
            EXPECT_STREQ(text, c.text) << std::hex << c.code;
        }
        else
        {
            EXPECT_EQ(text[0], 'x') << std::hex << c.code << " " << c.size;
        }
    }
    EXPECT_FALSE(KMX2_GetErrorInfo(nullptr, 0x10000003, nullptr, 200));
}

TEST(ExportsDriverInfoTest, NameAndVersionAreTheLibrarysOwnAndEachMustFit)
{
    constexpr bool k64Bit = sizeof(void*) == 8;
    const std::string name = GetModuleProductName(k64Bit ? "Tarvex64.dll" : "Tarvex.dll");
    const std::string version = GetModuleFileVersion(k64Bit ? "Tarvex64.dll" : "Tarvex.dll");
    ASSERT_EQ(name, k64Bit ? "Tarvex64" : "Tarvex");
    ASSERT_EQ(version, FormatProductVersion({TARVEX_VERSION_MAJOR, TARVEX_VERSION_MINOR, TARVEX_VERSION_PATCH,
                                             TARVEX_VERSION_TWEAK}));
    const WORD nameFits = static_cast<WORD>(name.size() + 1);
    const WORD versionFits = static_cast<WORD>(version.size() + 1);
    struct SCase
    {
        WORD nameSize;
        WORD versionSize;
        BOOL result;
        DWORD code;
    };
    const SCase cases[] = {
        {nameFits, versionFits, 1, 0},
        {200, 200, 1, 0},
        // A buffer of the text's exact length leaves no room for the zero.
        {static_cast<WORD>(name.size()), 200, 0, ErrorCode::kBadParameter},
        {200, static_cast<WORD>(version.size()), 0, ErrorCode::kBadParameter},
        {0, 0, 0, ErrorCode::kBadParameter},
    };
    for (const SCase& c : cases)
    {
        char nameBuffer[256];
        char versionBuffer[256];
        std::memset(nameBuffer, 'x', sizeof(nameBuffer));
        std::memset(versionBuffer, 'x', sizeof(versionBuffer));
        DWORD code = kUntouched;
        EXPECT_EQ(KMX2_GetDriverInfo(nameBuffer, c.nameSize, versionBuffer, c.versionSize, &code), c.result)
            << c.nameSize << " " << c.versionSize;
        EXPECT_EQ(code, c.code) << c.nameSize << " " << c.versionSize;
        // Each text is copied when it fits, whatever the other one does.
        if (c.nameSize > name.size())
        {
            EXPECT_EQ(std::string(nameBuffer), name);
        }
        else
        {
            EXPECT_EQ(nameBuffer[0], 'x');
        }
        if (c.versionSize > version.size())
        {
            EXPECT_EQ(std::string(versionBuffer), version);
        }
        else
        {
            EXPECT_EQ(versionBuffer[0], 'x');
        }
    }

    char buffer[64];
    for (auto [first, second] : {std::pair<char*, char*>{nullptr, buffer}, {buffer, nullptr}, {nullptr, nullptr}})
    {
        DWORD code = 0;
        EXPECT_FALSE(KMX2_GetDriverInfo(first, 64, second, 64, &code));
        EXPECT_EQ(code, ErrorCode::kNullPointer);
    }
    EXPECT_TRUE(KMX2_GetDriverInfo(buffer, 64, buffer + 32, 32, nullptr));
}

class ExportsOnADeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.Start("\\Device\\Kora4Simulator"));
        DWORD code = 0;
        m_handle = KMX2_OpenDevice(m_names.device.data(), m_names.stack.data(), m_names.interfaceName.data(),
                                   m_device.Port().data(), &code);
        ASSERT_NE(m_handle, nullptr) << std::hex << code;
    }
    void TearDown() override { KMX2_CloseAllDevices(nullptr); }

    uint8_t ReadNodeId() { return ReadNodeIdOfHandle(m_handle); }

    std::vector<BYTE> ReadDomain(DWORD size)
    {
        std::vector<BYTE> data(size);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, kDomainIndex, 0, data.data(), size, &read, &code)) << std::hex << code;
        return data;
    }

    CTemporarySettingsRoot m_root;
    CSimulatedKora4 m_device;
    SKora4Names m_names;
    HANDLE m_handle = nullptr;
};

TEST_F(ExportsOnADeviceTest, GetObjectFillsTheRestOfTheAskedBytesWithZeros)
{
    BYTE buffer[12];
    std::memset(buffer, 0xEE, sizeof(buffer));
    DWORD read = 0;
    DWORD code = kUntouched;
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1000, 0, buffer, 8, &read, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(read, 4u);
    const BYTE expected[12] = {0x92, 0x01, 0x02, 0x00, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof(buffer)), 0);

    // A handle the model does not know: the command fails with its code, and the asked bytes are
    // zeros all the same.
    std::memset(buffer, 0xEE, sizeof(buffer));
    read = 77;
    EXPECT_FALSE(KMX2_GetObject(reinterpret_cast<HANDLE>(0x40002), 0x1000, 0, buffer, 8, &read, &code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(std::memcmp(buffer, std::vector<BYTE>(8, 0).data(), 8), 0);
    EXPECT_EQ(buffer[8], 0xEE);

    // Without bytes-read out the device is read all the same; bytes to read without a buffer are
    // refused, not read and dropped.
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1000, 0, buffer, 4, nullptr, nullptr));
    code = kUntouched;
    read = 77;
    EXPECT_FALSE(KMX2_GetObject(m_handle, 0x1000, 0, nullptr, 4, &read, &code));
    EXPECT_EQ(code, ErrorCode::kNullPointer);
    EXPECT_EQ(read, 77u);
}

// One thread's calls run on one command, and the family gateway below on its pre-built commands:
// a call that the device refuses must answer nothing of the successful call before it, neither
// its bytes, nor its count, nor its code.
TEST_F(ExportsOnADeviceTest, ACallAnswersNothingOfTheCallBeforeIt)
{
    constexpr WORD kMissingObject = 0x5FFF;
    const BYTE pattern[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    DWORD count = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(KMX2_SetObject(m_handle, kDomainIndex, 0, const_cast<BYTE*>(pattern), 8, &count, &code));
    EXPECT_EQ(count, 8u);
    count = 0;
    EXPECT_FALSE(KMX2_SetObject(m_handle, kMissingObject, 0, const_cast<BYTE*>(pattern), 4, &count, &code));
    EXPECT_NE(code, 0u);
    EXPECT_EQ(count, 0u);

    BYTE buffer[8] = {};
    ASSERT_TRUE(KMX2_GetObject(m_handle, kDomainIndex, 0, buffer, 8, &count, &code));
    ASSERT_EQ(std::memcmp(buffer, pattern, 8), 0);
    ASSERT_EQ(count, 8u);
    std::memset(buffer, 0xEE, sizeof(buffer));
    count = 77;
    code = 0;
    EXPECT_FALSE(KMX2_GetObject(m_handle, kMissingObject, 0, buffer, 8, &count, &code));
    const DWORD refused = code;
    EXPECT_NE(refused, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(std::memcmp(buffer, std::vector<BYTE>(8, 0).data(), 8), 0);

    // A call that fails before it reaches a device reports its own code, not the refusal's.
    EXPECT_FALSE(KMX2_GetObject(reinterpret_cast<HANDLE>(0x40002), kDomainIndex, 0, buffer, 8, &count, &code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    EXPECT_NE(code, refused);
    // And the next good call answers its own object.
    ASSERT_TRUE(KMX2_GetObject(m_handle, 0x1000, 0, buffer, 4, &count, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(count, 4u);
    const BYTE deviceType[4] = {0x92, 0x01, 0x02, 0x00};
    EXPECT_EQ(std::memcmp(buffer, deviceType, 4), 0);
}

TEST_F(ExportsOnADeviceTest, SetObjectRefusesADataPointerOfNullWithBytesToWrite)
{
    const BYTE pattern[4] = {0x11, 0x22, 0x33, 0x44};
    DWORD written = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(KMX2_SetObject(m_handle, kDomainIndex, 0, const_cast<BYTE*>(pattern), 4, &written, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(written, 4u);

    written = 77;
    EXPECT_FALSE(KMX2_SetObject(m_handle, kDomainIndex, 0, nullptr, 4, &written, &code));
    EXPECT_EQ(code, ErrorCode::kNullPointer);
    EXPECT_EQ(written, 77u);
    EXPECT_FALSE(KMX2_SetObject(m_handle, kDomainIndex, 0, nullptr, 4, nullptr, nullptr));
    // The device kept what was written before: no zeros reached it.
    EXPECT_EQ(ReadDomain(4), std::vector<BYTE>(pattern, pattern + 4));
}

TEST_F(ExportsOnADeviceTest, SetObjectOfNoBytesWritesNothingAndFails)
{
    constexpr WORD kProfileVelocity = 0x6081;
    const BYTE value[4] = {0x01, 0x02, 0x00, 0x00};
    ASSERT_TRUE(KMX2_SetObject(m_handle, kProfileVelocity, 0, const_cast<BYTE*>(value), 4, nullptr, nullptr));
    BYTE data[4] = {0x55, 0x55, 0x55, 0x55};
    for (BYTE* pData : {data, static_cast<BYTE*>(nullptr)})
    {
        DWORD written = 77;
        DWORD code = kUntouched;
        EXPECT_FALSE(KMX2_SetObject(m_handle, kProfileVelocity, 0, pData, 0, &written, &code));
        EXPECT_EQ(code, ErrorCode::kBadParameter);
        EXPECT_EQ(written, 77u);
    }
    BYTE read[4] = {};
    ASSERT_TRUE(KMX2_GetObject(m_handle, kProfileVelocity, 0, read, 4, nullptr, nullptr));
    EXPECT_EQ(std::memcmp(read, value, 4), 0);
}

TEST_F(ExportsOnADeviceTest, HugeByteCountsAllocateNoMoreThanTheObjectNeeds)
{
    // Far below the 4 GiB asked for, well above what the objects and the layers need.
    constexpr size_t kLimit = 1024 * 1024;
    DWORD read = 0;
    DWORD code = kUntouched;
    // A count above 64 KiB only bounds the read: the buffers hold just the objects.
    BYTE word[4] = {};
    LargestAllocation::Watch(kLimit);
    const BOOL readWord = KMX2_GetObject(m_handle, 0x1000, 0, word, 0xFFFFFFFF, &read, &code);
    const size_t largestRead = LargestAllocation::Stop();
    EXPECT_TRUE(readWord) << std::hex << code;
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(read, 4u);
    EXPECT_LE(largestRead, kLimit);

    std::vector<BYTE> content(600);
    for (size_t i = 0; i < content.size(); ++i)
    {
        content[i] = static_cast<BYTE>(i * 7);
    }
    ASSERT_TRUE(KMX2_SetObject(m_handle, kDomainIndex, 0, content.data(), 600, nullptr, nullptr));
    std::vector<BYTE> domain(600);
    LargestAllocation::Watch(kLimit);
    const BOOL readDomain = KMX2_GetObject(m_handle, kDomainIndex, 0, domain.data(), 0xFFFFFFFF, &read, &code);
    EXPECT_LE(LargestAllocation::Stop(), kLimit);
    EXPECT_TRUE(readDomain) << std::hex << code;
    EXPECT_EQ(read, 600u);
    EXPECT_EQ(ReadDomain(600), content);

    // The write is refused before a byte of the host's (here 4-byte) buffer is copied.
    const BYTE data[4] = {1, 2, 3, 4};
    DWORD written = 77;
    LargestAllocation::Watch(kLimit);
    const BOOL write = KMX2_SetObject(m_handle, kDomainIndex, 0, const_cast<BYTE*>(data), 0xFFFFFFFF, &written, &code);
    EXPECT_LE(LargestAllocation::Stop(), kLimit);
    EXPECT_FALSE(write);
    EXPECT_EQ(code, ErrorCode::kBadParameter);
    EXPECT_EQ(written, 77u);
}

TEST_F(ExportsOnADeviceTest, SetNodeIdRefusesWhatTheLowByteWouldCut)
{
    struct SCase
    {
        DWORD nodeId;
        bool taken;
    };
    // A value above the byte is not cut to the node of its low byte.
    for (const SCase& c : {SCase{2, true}, SCase{0x17F, false}, SCase{0x101, false}, SCase{0xFFFFFF05, false}})
    {
        DWORD code = kUntouched;
        EXPECT_EQ(KMX2_SetNodeId(m_handle, c.nodeId, &code), c.taken ? 1 : 0) << c.nodeId;
        EXPECT_EQ(code, c.taken ? kUntouched : ErrorCode::kBadParameter) << c.nodeId;
        EXPECT_EQ(ReadNodeId(), 2) << c.nodeId;
    }
    // A handle the registry does not hold fails without an error of its own: the export writes 0.
    for (uintptr_t handle : {uintptr_t{0x40002}, uintptr_t{0x100040001}, uintptr_t{0}})
    {
        DWORD code = kUntouched;
        EXPECT_FALSE(KMX2_SetNodeId(reinterpret_cast<HANDLE>(handle), 1, &code)) << std::hex << handle;
        EXPECT_EQ(code, 0u) << std::hex << handle;
    }
    EXPECT_EQ(ReadNodeId(), 2);
}

TEST_F(ExportsOnADeviceTest, ProtocolStackSettingsAlwaysWriteTheirCode)
{
    DWORD code = kUntouched;
    EXPECT_TRUE(KMX2_SetProtocolStackSettings(m_handle, 57600, 300, &code));
    EXPECT_EQ(code, 0u);
    DWORD baudrate = 0;
    DWORD timeout = 0;
    code = kUntouched;
    EXPECT_TRUE(KMX2_GetProtocolStackSettings(m_handle, &baudrate, &timeout, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(baudrate, 57600u);
    EXPECT_EQ(timeout, 300u);
    // The host may leave out either value.
    EXPECT_TRUE(KMX2_GetProtocolStackSettings(m_handle, nullptr, &timeout, nullptr));
    EXPECT_TRUE(KMX2_GetProtocolStackSettings(m_handle, &baudrate, nullptr, nullptr));

    code = kUntouched;
    EXPECT_FALSE(KMX2_GetProtocolStackSettings(reinterpret_cast<HANDLE>(0x40002), &baudrate, &timeout, &code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    code = kUntouched;
    EXPECT_FALSE(KMX2_SetProtocolStackSettings(reinterpret_cast<HANDLE>(0x40002), 57600, 300, &code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
}
}
