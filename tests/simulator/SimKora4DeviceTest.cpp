// The Kora4 device model in-process: the CiA 402 state machine behind 0x6040 and 0x6041, the
// access rules with their abort codes, store, restore and reset, and the error history.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "tests/simulator/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class Kora4Device : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSimDeviceConfig config;
        CStdStr error;
        ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText("Object 0x3000 0 UInt32 wo 0\n"
                                                            "Object 0x3001 0 UInt64 rw 0\n"
                                                            "Object 0x3002 0 String rw \"ab\" size=4\n"),
                                          "kora4", config, error))
            << error;
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_NE(m_device, nullptr) << error;
    }

    uint32_t Write(uint16_t index, uint8_t subIndex, uint64_t value, size_t size)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < size; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return m_device->WriteObject(index, subIndex, bytes);
    }

    uint64_t Read(uint16_t index, uint8_t subIndex)
    {
        std::vector<uint8_t> value;
        EXPECT_EQ(m_device->ReadObject(index, subIndex, value), 0u) << std::hex << index;
        uint64_t number = 0;
        for (size_t i = value.size(); i > 0; --i)
        {
            number = (number << 8) | value[i - 1];
        }
        return number;
    }

    // The state byte as the Kora4 gateways reduce the statusword.
    uint8_t ReadState()
    {
        const uint16_t statusword = static_cast<uint16_t>(Read(0x6041, 0));
        uint8_t state = static_cast<uint8_t>(statusword);
        const uint16_t masked = statusword & 0x4F;
        if (masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40)
        {
            state &= static_cast<uint8_t>(~0x20);
        }
        return state & 0x6F;
    }

    std::unique_ptr<CSimDevice> m_device;
};
} // namespace

TEST_F(Kora4Device, ControlwordDrivesTheCiA402StateMachine)
{
    struct CCase
    {
        const char* name;
        std::vector<uint16_t> controlwords;
        uint16_t statusword;
        uint8_t state;
    };
    const CCase cases[] =
    {
        {"power-on", {}, 0x0270, 0x40},
        {"2 shutdown", {0x06}, 0x0231, 0x21},
        {"3 switch on", {0x06, 0x07}, 0x0233, 0x23},
        {"4 enable operation", {0x06, 0x07, 0x0F}, 0x0237, 0x27},
        {"3+4 from ready to switch on", {0x06, 0x0F}, 0x0237, 0x27},
        {"5 disable operation", {0x06, 0x0F, 0x07}, 0x0233, 0x23},
        {"6 shutdown from switched on", {0x06, 0x07, 0x06}, 0x0231, 0x21},
        {"7 disable voltage", {0x06, 0x00}, 0x0270, 0x40},
        {"8 shutdown from operation enabled", {0x06, 0x0F, 0x06}, 0x0231, 0x21},
        {"9 disable voltage from operation enabled", {0x06, 0x0F, 0x00}, 0x0270, 0x40},
        {"10 quick stop from switched on", {0x06, 0x07, 0x02}, 0x0270, 0x40},
        {"11 quick stop", {0x06, 0x0F, 0x02}, 0x0217, 0x07},
        {"12 disable voltage in quick stop", {0x06, 0x0F, 0x02, 0x00}, 0x0270, 0x40},
        {"16 enable operation in quick stop", {0x06, 0x0F, 0x02, 0x0F}, 0x0237, 0x27},
        {"switch on needs shutdown first", {0x07}, 0x0270, 0x40},
        {"enable operation needs shutdown first", {0x0F}, 0x0270, 0x40},
        {"bit 7 takes no other command", {0x86}, 0x0270, 0x40},
    };
    for (const CCase& testCase : cases)
    {
        m_device->ResetNode();
        for (uint16_t controlword : testCase.controlwords)
        {
            ASSERT_EQ(Write(0x6040, 0, controlword, 2), 0u) << testCase.name;
        }
        EXPECT_EQ(Read(0x6041, 0), testCase.statusword) << testCase.name;
        EXPECT_EQ(ReadState(), testCase.state) << testCase.name;
    }
}

TEST_F(Kora4Device, DeviceErrorLeadsToFaultUntilAFaultReset)
{
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    Write(0x6040, 0, 0x06, 2);
    Write(0x6040, 0, 0x0F, 2);
    m_device->RaiseDeviceError(0x3210);
    EXPECT_EQ(Read(0x6041, 0), 0x0238u);
    EXPECT_EQ(ReadState(), 0x08);
    EXPECT_EQ(Read(0x1001, 0), 0x05u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    EXPECT_EQ(Read(0x1003, 1), 0x3210u);
    // In Fault only the rising edge of bit 7 counts.
    Write(0x6040, 0, 0x06, 2);
    EXPECT_EQ(ReadState(), 0x08);
    Write(0x6040, 0, 0x00, 2);
    Write(0x6040, 0, 0x80, 2);
    EXPECT_EQ(ReadState(), 0x40);
    EXPECT_EQ(Read(0x1001, 0), 0u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    // The history is emptied only by writing 0 to its count.
    EXPECT_EQ(Write(0x1003, 0, 1, 1), kSimAbortValueRange);
    EXPECT_EQ(Write(0x1003, 0, 0, 1), 0u);
    EXPECT_EQ(Read(0x1003, 0), 0u);
    EXPECT_EQ(Read(0x1003, 1), 0u);
}

TEST_F(Kora4Device, ErrorHistoryKeepsTheNewestFirst)
{
    for (uint32_t code = 1; code <= 10; ++code)
    {
        m_device->RaiseDeviceError(0xFF00 + code);
    }
    EXPECT_EQ(Read(0x1003, 0), 8u);
    for (uint8_t sub = 1; sub <= 8; ++sub)
    {
        EXPECT_EQ(Read(0x1003, sub), 0xFF00u + 11 - sub);
    }
    struct CCase
    {
        uint32_t code;
        uint8_t errorRegister;
    };
    const CCase cases[] =
    {
        {0x1000, 0x01}, {0x2310, 0x03}, {0x3210, 0x05}, {0x4210, 0x09}, {0x5000, 0x01},
        {0x8120, 0x11}, {0x8210, 0x11}, {0x8611, 0x01}, {0xFF01, 0x81},
    };
    for (const CCase& testCase : cases)
    {
        m_device->ResetNode();
        m_device->RaiseDeviceError(testCase.code);
        EXPECT_EQ(Read(0x1001, 0), testCase.errorRegister) << std::hex << testCase.code;
    }
}

TEST_F(Kora4Device, AccessesAreRefusedWithTheCiA301AbortCodes)
{
    std::vector<uint8_t> value;
    EXPECT_EQ(m_device->ReadObject(0x1234, 0, value), kSimAbortNoObject);
    EXPECT_EQ(m_device->ReadObject(0x1018, 9, value), kSimAbortNoSubIndex);
    EXPECT_EQ(m_device->ReadObject(0x3000, 0, value), kSimAbortWriteOnly);
    struct CCase
    {
        uint16_t index;
        uint8_t subIndex;
        uint64_t value;
        size_t size;
        uint32_t code;
    };
    const CCase cases[] =
    {
        {0x1234, 0, 0, 1, kSimAbortNoObject},
        {0x1018, 9, 0, 4, kSimAbortNoSubIndex},
        {0x1000, 0, 0, 4, kSimAbortReadOnly},
        {0x1018, 0, 4, 1, kSimAbortReadOnly},
        {0x2005, 0, 0, 4, kSimAbortLengthTooHigh},
        {0x2005, 0, 0, 1, kSimAbortLengthTooLow},
        {0x3002, 0, 0, 5, kSimAbortLengthTooHigh},
        {0x2000, 0, 0, 1, kSimAbortValueTooLow},
        {0x2000, 0, 128, 1, kSimAbortValueTooHigh},
        {0x1010, 1, 0x12345678, 4, kSimAbortStore},
        {0x1011, 1, 0x65766173, 4, kSimAbortStore},
        {0x3000, 0, 7, 4, 0},
        {0x3002, 0, 0x64636261, 4, 0},
        {0x2000, 0, 127, 1, 0},
    };
    for (const CCase& testCase : cases)
    {
        EXPECT_EQ(Write(testCase.index, testCase.subIndex, testCase.value, testCase.size), testCase.code)
            << std::hex << testCase.index << " sub " << int(testCase.subIndex);
    }
    EXPECT_EQ(Read(0x3002, 0), 0x64636261u);
}

TEST_F(Kora4Device, StoreRestoreAndReset)
{
    // Not saved: a reset brings back the configured value.
    ASSERT_EQ(Write(0x2005, 0, 1234, 2), 0u);
    m_device->ResetNode();
    EXPECT_EQ(Read(0x2005, 0), 500u);

    ASSERT_EQ(Write(0x2005, 0, 1234, 2), 0u);
    ASSERT_EQ(Write(0x1010, 1, 0x65766173, 4), 0u);
    EXPECT_EQ(Read(0x1010, 1), 1u);
    ASSERT_EQ(Write(0x2005, 0, 999, 2), 0u);
    // The program control object resets the device; the state machine starts afresh.
    Write(0x6040, 0, 0x06, 2);
    ASSERT_EQ(Write(0x1F51, 1, 2, 1), 0u);
    EXPECT_EQ(Read(0x2005, 0), 1234u);
    EXPECT_EQ(Read(0x1F51, 1), 0u);
    EXPECT_EQ(Read(0x6041, 0), 0x0270u);

    // "load" takes effect at the next reset.
    ASSERT_EQ(Write(0x1011, 4, 0x64616F6C, 4), 0u);
    EXPECT_EQ(Read(0x2005, 0), 1234u);
    m_device->ResetNode();
    EXPECT_EQ(Read(0x2005, 0), 500u);
}

TEST_F(Kora4Device, NodeIdAndModeDisplay)
{
    EXPECT_EQ(m_device->GetNodeId(), 1);
    ASSERT_EQ(Write(0x2000, 0, 5, 1), 0u);
    EXPECT_EQ(m_device->GetNodeId(), 1);
    m_device->ResetCommunication();
    EXPECT_EQ(m_device->GetNodeId(), 5);
    // A reset without a store brings back the configured node id.
    m_device->ResetNode();
    EXPECT_EQ(m_device->GetNodeId(), 1);

    ASSERT_EQ(Write(0x6060, 0, 0xFD, 1), 0u);
    EXPECT_EQ(Read(0x6061, 0), 0xFDu);
}

TEST(SimDeviceFactory, RefusesUnknownFamiliesAndIncompleteModels)
{
    CStdStr error;
    EXPECT_EQ(CreateSimDevice("Kora9", CSimObjectDictionary(), error), nullptr);
    EXPECT_NE(error.find("unknown device family \"Kora9\""), std::string::npos) << error;
    CSimDeviceConfig config;
    ASSERT_TRUE(CSimConfigFile::Parse("Family Kora4\nObject 0x6040 0 UInt16 rw 0\n", "x", config, error));
    EXPECT_EQ(CreateSimDevice(config.m_family, std::move(config.m_dictionary), error), nullptr);
    EXPECT_NE(error.find("the device needs object 0x6041 sub 0"), std::string::npos) << error;
    ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText("Object 0x1003 9 String ro \"\"\n"), "x", config, error));
    EXPECT_EQ(CreateSimDevice(config.m_family, std::move(config.m_dictionary), error), nullptr);
    EXPECT_NE(error.find("object 0x1003 sub 9 must have an integer type"), std::string::npos) << error;
}
