// The Kora4 device model in-process: the CiA 402 state machine behind 0x6040 and 0x6041, the
// access rules with their abort codes, store, restore and reset, the error histories, the axis in
// the profile modes and the data recorder on the device's own time, and the simulator's control
// object.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each test gets its own device, built by the config parser and the device factory just as a model
// text would be. The helpers go through WriteObject and ReadObject with raw bytes, so access
// rights, lengths and abort codes are tested along with the values. Device time moves when a test
// calls Advance.
class Kora4Device : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The extra objects give the access tests a write-only entry and a string limited to 4
        // bytes. The wrapper is needed because an ASSERT inside CreateDevice leaves just that
        // function; without it SetUp would carry on with a null m_device.
        ASSERT_NO_FATAL_FAILURE(CreateDevice("Object 0x3000 0 UInt32 wo 0\n"
                                             "Object 0x3001 0 UInt64 rw 0\n"
                                             "Object 0x3002 0 String rw \"ab\" size=4\n"));
    }

    // The Kora4 model with these lines after it.
    void CreateDevice(const std::string& extraLines)
    {
        // May be called again within a test: the new device then replaces the one from SetUp, with
        // all its state.
        CSimDeviceConfig config;
        CStdStr error;
        ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText(extraLines), "kora4", config, error)) << error;
        // The dictionary is moved into the device, so config can't be used for a second device
        // without another Parse.
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_NE(m_device, nullptr) << error;
    }

    // Writes the controlwords of shutdown and enable operation.
    void EnableOperation()
    {
        // Goes from Switch On Disabled to Operation Enabled in two writes, as 0x0F passes through
        // Switched On by itself. Call it through ASSERT_NO_FATAL_FAILURE, or a refused write won't
        // stop the test.
        ASSERT_EQ(Write(0x6040, 0, 0x06, 2), 0u);
        ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    }

    // The cast to 32 bits gives the sign back to a 4-byte object: 0xFFFFFC18 becomes -1000.
    // Shorter objects are not sign-extended, so a 2-byte 0xFC18 would come out as 64536.
    int32_t ReadSigned(uint16_t index, uint8_t subIndex)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(Read(index, subIndex)));
    }

    // Sends the low size bytes of value, least significant first, and returns the abort code, 0
    // for success. 0x1234 with size 2 goes out as 34 12. The size is passed on unchecked against
    // the object, which lets a test send a wrong length; it must not exceed 8, the width of value.
    uint32_t Write(uint16_t index, uint8_t subIndex, uint64_t value, size_t size)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < size; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return m_device->WriteObject(index, subIndex, bytes);
    }

    // Puts the little-endian bytes together from the last to the first, so the result does not
    // depend on the object's length up to 8 bytes. A refused read is recorded as a failure but
    // does not end the test, because ASSERT can't be used in a function that returns a value.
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
        // The mask leaves out bit 5, quick stop, which has no meaning in the four states compared
        // below: Not Ready, Fault, Fault Reaction and Switch On Disabled. There it is cleared, so
        // that each state gives one byte. The final mask also drops bits 4 and 7. 0x0270 has the
        // low byte 0x70, which becomes 0x50 and then 0x40; 0x0231 keeps bit 5 and gives 0x21.
        const uint16_t masked = statusword & 0x4F;
        if (masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40)
        {
            state &= static_cast<uint8_t>(~0x20);
        }
        return state & 0x6F;
    }

    // Owned by the fixture and set by CreateDevice; the helpers use it without a null check.
    std::unique_ptr<CSimDevice> m_device;
};
} // namespace

TEST_F(Kora4Device, ControlwordDrivesTheCiA402StateMachine)
{
    struct CCase
    {
        const char* name;
        // Written in order after a reset; an empty list shows the state right after the reset.
        std::vector<uint16_t> controlwords;
        uint16_t statusword;
        uint8_t state;
    };
    // The numbers in the names are the transition numbers of CiA 402. From Switched On to
    // Operation Enabled the statusword goes from 0x0233 to 0x0637: bit 2 for the state and bit 10
    // for the axis at rest.
    const CCase cases[] =
    {
        {"power-on", {}, 0x0270, 0x40},
        {"2 shutdown", {0x06}, 0x0231, 0x21},
        {"3 switch on", {0x06, 0x07}, 0x0233, 0x23},
        // Operation Enabled with the axis at rest also shows bit 10, target reached.
        {"4 enable operation", {0x06, 0x07, 0x0F}, 0x0637, 0x27},
        {"3+4 from ready to switch on", {0x06, 0x0F}, 0x0637, 0x27},
        {"5 disable operation", {0x06, 0x0F, 0x07}, 0x0233, 0x23},
        {"6 shutdown from switched on", {0x06, 0x07, 0x06}, 0x0231, 0x21},
        {"7 disable voltage", {0x06, 0x00}, 0x0270, 0x40},
        {"8 shutdown from operation enabled", {0x06, 0x0F, 0x06}, 0x0231, 0x21},
        {"9 disable voltage from operation enabled", {0x06, 0x0F, 0x00}, 0x0270, 0x40},
        {"10 quick stop from switched on", {0x06, 0x07, 0x02}, 0x0270, 0x40},
        {"11 quick stop", {0x06, 0x0F, 0x02}, 0x0217, 0x07},
        {"12 disable voltage in quick stop", {0x06, 0x0F, 0x02, 0x00}, 0x0270, 0x40},
        {"16 enable operation in quick stop", {0x06, 0x0F, 0x02, 0x0F}, 0x0637, 0x27},
        {"switch on needs shutdown first", {0x07}, 0x0270, 0x40},
        {"enable operation needs shutdown first", {0x0F}, 0x0270, 0x40},
        {"bit 7 takes no other command", {0x86}, 0x0270, 0x40},
    };
    for (const CCase& testCase : cases)
    {
        // All cases share one device, so each must start from Switch On Disabled and not from
        // where the last one ended.
        m_device->ResetNode();
        for (uint16_t controlword : testCase.controlwords)
        {
            // A command that does not fit the state is no access error: the write returns 0 and
            // the state stays. 0x07 straight after the reset therefore still shows 0x0270.
            ASSERT_EQ(Write(0x6040, 0, controlword, 2), 0u) << testCase.name;
        }
        EXPECT_EQ(Read(0x6041, 0), testCase.statusword) << testCase.name;
        EXPECT_EQ(ReadState(), testCase.state) << testCase.name;
    }
}

TEST_F(Kora4Device, DeviceErrorLeadsToFaultUntilAFaultReset)
{
    // In Switch On Disabled this write is accepted but changes nothing; the next two writes enable
    // operation.
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    Write(0x6040, 0, 0x06, 2);
    Write(0x6040, 0, 0x0F, 2);
    m_device->RaiseDeviceError(0x3210);
    EXPECT_EQ(Read(0x6041, 0), 0x0238u);
    EXPECT_EQ(ReadState(), 0x08);
    // Bit 0 is the generic error and bit 2 stands for voltage, from the 0x3xxx class of the code.
    EXPECT_EQ(Read(0x1001, 0), 0x05u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    EXPECT_EQ(Read(0x1003, 1), 0x3210u);
    // In Fault only the rising edge of bit 7 counts.
    Write(0x6040, 0, 0x06, 2);
    EXPECT_EQ(ReadState(), 0x08);
    // Bit 7 has to be clear before 0x80 can make a rising edge. The reset then leads to Switch On
    // Disabled, not back to Operation Enabled, and clears the error register while the history
    // keeps its entry.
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
    // The first code already puts the device in Fault; the other nine must still be recorded. With
    // eight places, 0xFF01 and 0xFF02 drop out.
    for (uint32_t code = 1; code <= 10; ++code)
    {
        m_device->RaiseDeviceError(0xFF00 + code);
    }
    EXPECT_EQ(Read(0x1003, 0), 8u);
    for (uint8_t sub = 1; sub <= 8; ++sub)
    {
        // Sub 1 holds the last code, 0xFF00 + 11 - 1 = 0xFF0A, and sub 8 the oldest one left,
        // 0xFF03.
        EXPECT_EQ(Read(0x1003, sub), 0xFF00u + 11 - sub);
    }
    struct CCase
    {
        uint32_t code;
        uint8_t errorRegister;
    };
    // Bit 0 is set for each of these codes, and the class of the code may add one more: 0x2xxx
    // current (0x02), 0x3xxx voltage (0x04), 0x4xxx temperature (0x08), 0x81xx and 0x82xx
    // communication (0x10), 0xFFxx manufacturer (0x80). 0x8611 lies in 0x8xxx but is not a
    // communication error, so it gives 0x01 alone.
    const CCase cases[] =
    {
        {0x1000, 0x01}, {0x2310, 0x03}, {0x3210, 0x05}, {0x4210, 0x09}, {0x5000, 0x01},
        {0x8120, 0x11}, {0x8210, 0x11}, {0x8611, 0x01}, {0xFF01, 0x81},
    };
    for (const CCase& testCase : cases)
    {
        // Clears the register first, so that it shows the bits of this code alone.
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
    // The refusals come first, then three accepted writes. 0x2005 takes exactly 2 bytes, 0x3002 up
    // to its size of 4, and 0x2000 accepts 127 but neither 0 nor 128. 0x1010 and 0x1011 each want
    // their own signature: 0x65766173, the bytes of "save", is refused by 0x1011, which expects
    // "load".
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
    // The string started as "ab" and now holds the four bytes "abcd", so a write may lengthen it
    // up to its size.
    EXPECT_EQ(Read(0x3002, 0), 0x64636261u);
}

TEST_F(Kora4Device, StoreRestoreAndReset)
{
    // Not saved: a reset brings back the configured value.
    ASSERT_EQ(Write(0x2005, 0, 1234, 2), 0u);
    m_device->ResetNode();
    EXPECT_EQ(Read(0x2005, 0), 500u);

    ASSERT_EQ(Write(0x2005, 0, 1234, 2), 0u);
    // Stores 1234. The 999 written afterwards is not stored, so the reset below must bring back
    // 1234 and neither 999 nor the configured 500.
    ASSERT_EQ(Write(0x1010, 1, 0x65766173, 4), 0u);
    // Reading the store object does not return the signature but 1, which in CiA 301 means that
    // the device saves on command.
    EXPECT_EQ(Read(0x1010, 1), 1u);
    ASSERT_EQ(Write(0x2005, 0, 999, 2), 0u);
    // The program control object resets the device; the state machine starts afresh.
    Write(0x6040, 0, 0x06, 2);
    ASSERT_EQ(Write(0x1F51, 1, 2, 1), 0u);
    EXPECT_EQ(Read(0x2005, 0), 1234u);
    // The reset command does not stay in the object.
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
    // The new node id is held back: it can be read as an object value at once, but the device
    // answers to it after a communication reset.
    ASSERT_EQ(Write(0x2000, 0, 5, 1), 0u);
    EXPECT_EQ(m_device->GetNodeId(), 1);
    m_device->ResetCommunication();
    EXPECT_EQ(m_device->GetNodeId(), 5);
    // A reset without a store brings back the configured node id.
    m_device->ResetNode();
    EXPECT_EQ(m_device->GetNodeId(), 1);

    // 0xFD is -3 as a signed byte. Read does not extend the sign, so the display is compared with
    // the raw byte.
    ASSERT_EQ(Write(0x6060, 0, 0xFD, 1), 0u);
    EXPECT_EQ(Read(0x6061, 0), 0xFDu);
}

TEST(SimDeviceFactory, RefusesUnknownFamiliesAndIncompleteModels)
{
    CStdStr error;
    EXPECT_EQ(CreateSimDevice("Kora9", CSimObjectDictionary(), error), nullptr);
    EXPECT_NE(error.find("unknown device family \"Kora9\""), std::string::npos) << error;
    CSimDeviceConfig config;
    // The parser accepts this text, as its syntax is right. The missing statusword is noticed when
    // the factory builds the device.
    ASSERT_TRUE(CSimConfigFile::Parse("Family Kora4\nObject 0x6040 0 UInt16 rw 0\n", "x", config, error));
    EXPECT_EQ(CreateSimDevice(config.m_family, std::move(config.m_dictionary), error), nullptr);
    EXPECT_NE(error.find("the device needs object 0x6041 sub 0"), std::string::npos) << error;
    // Each line is appended to the complete model, which is accepted without it, so the refusal
    // comes from that line. Diagnosis messages start at sub 6: a maximum of 9 needs subs 6 to 14,
    // and 250 is the limit because 6 + 249 = 255 is the last sub-index.
    const struct
    {
        const char* line;
        const char* message;
    } cases[] =
    {
        {"Object 0x1003 9 String ro \"\"", "object 0x1003 sub 9 must have an integer type"},
        {"Object 0x10F3 9 Domain ro hex:00", "the diagnosis history needs object 0x10F3 sub 9 as a Domain of 16 bytes"},
        {"Object 0x10F3 1 UInt8 ro 9", "the diagnosis history needs object 0x10F3 sub 14 as a Domain of 16 bytes"},
        {"Object 0x10F3 1 UInt8 ro 251", "the diagnosis history holds at most 250 messages"},
        {"Object 0x31E5 1 String ro \"\"", "the data recorder needs object 0x31E5 sub 1 as an integer"},
        {"Object 0x31E9 1 UInt32 ro 0", "the data recorder needs object 0x31E9 sub 1 as a Domain"},
        {"Object 0x6064 0 Float ro 0", "object 0x6064 sub 0 must have an integer type"},
        {"Object 0x5F00 3 Domain wo hex:", "object 0x5F00 sub 3 must have an integer type"},
    };
    for (const auto& testCase : cases)
    {
        // Fills config again, since the factory call of the round before moved its dictionary
        // away.
        ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText(std::string(testCase.line) + "\n"), "x", config, error));
        EXPECT_EQ(CreateSimDevice(config.m_family, std::move(config.m_dictionary), error), nullptr) << testCase.line;
        EXPECT_NE(error.find(testCase.message), std::string::npos) << error;
    }
}

TEST_F(Kora4Device, AxisMovesInTheProfileModes)
{
    // Profile position: towards 500 at 1000 units per second, started at time 0.
    ASSERT_NO_FATAL_FAILURE(EnableOperation());
    ASSERT_EQ(Write(0x6081, 0, 1000, 4), 0u);
    ASSERT_EQ(Write(0x607A, 0, 500, 4), 0u);
    // 0x1F is 0x0F with bit 4, new set-point; its rising edge starts the move. The statusword
    // gains bit 12 as the acknowledge and loses bit 10: 0x1237.
    ASSERT_EQ(Write(0x6040, 0, 0x1F, 2), 0u);
    EXPECT_EQ(Read(0x6041, 0), 0x1237u) << "set-point acknowledged, target not reached";
    // Advance takes the absolute device time in microseconds, not a step. After 0.25 s at 1000
    // units per second the axis is at 250; it has its full speed from the start, without a ramp.
    m_device->Advance(250000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 250);
    EXPECT_EQ(ReadSigned(0x606C, 0), 1000);
    EXPECT_EQ(ReadSigned(0x30D3, 1), 1000);
    // Taking bit 4 back ends the acknowledge and is needed before the next set-point, which again
    // counts on a rising edge.
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    EXPECT_EQ(Read(0x6041, 0), 0x0237u) << "the acknowledge follows the new set-point bit";
    // Halt keeps the axis where it is; without it the axis goes on.
    ASSERT_EQ(Write(0x6040, 0, 0x010F, 2), 0u);
    m_device->Advance(400000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 250);
    EXPECT_EQ(ReadSigned(0x606C, 0), 0);
    EXPECT_EQ(Read(0x6041, 0), 0x0637u);
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    // The 250 units left take 250 ms from 400 ms on, so the axis arrives exactly now.
    m_device->Advance(650000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 500);
    EXPECT_EQ(ReadSigned(0x606C, 0), 0);
    EXPECT_EQ(Read(0x6041, 0), 0x0637u);
    // Relative and immediately: 100 back from where the axis stands.
    ASSERT_EQ(Write(0x607A, 0, static_cast<uint32_t>(-100), 4), 0u);
    // 0x7F adds bits 4, 5 and 6 to 0x0F: new set-point, change immediately, relative. The target
    // becomes 500 - 100 = 400, and after 50 ms the axis is at 450.
    ASSERT_EQ(Write(0x6040, 0, 0x7F, 2), 0u);
    m_device->Advance(700000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 450);
    EXPECT_EQ(ReadSigned(0x606C, 0), -1000);
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    m_device->Advance(800000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 400);
    // A quick stop stops the axis on its way, and the set-point is gone when operation resumes.
    ASSERT_EQ(Write(0x607A, 0, 1000, 4), 0u);
    // Without bit 6 the 1000 is an absolute target. The axis leaves 400 at 800 ms and is at 500
    // when the quick stop comes 100 ms later; had the set-point survived, it would be at 600 by
    // 1000 ms.
    ASSERT_EQ(Write(0x6040, 0, 0x3F, 2), 0u);
    m_device->Advance(900000);
    ASSERT_EQ(Write(0x6040, 0, 0x02, 2), 0u);
    EXPECT_EQ(Read(0x6041, 0), 0x0217u);
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    m_device->Advance(1000000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 500);
    EXPECT_EQ(Read(0x6041, 0), 0x0637u);

    // Profile velocity: the target velocity, limited by the maximal profile velocity (25000).
    ASSERT_EQ(Write(0x6060, 0, 3, 1), 0u);
    // In this mode the target velocity acts without a set-point bit. 100 ms at -2000 take the axis
    // from 500 to 300; the 30000 below is cut to 25000 and adds 2500, which gives 2800.
    ASSERT_EQ(Write(0x60FF, 0, static_cast<uint32_t>(-2000), 4), 0u);
    m_device->Advance(1100000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 300);
    EXPECT_EQ(ReadSigned(0x606C, 0), -2000);
    ASSERT_EQ(Write(0x60FF, 0, 30000, 4), 0u);
    m_device->Advance(1200000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 2800);
    EXPECT_EQ(ReadSigned(0x606C, 0), 25000);

    // Homing ends at once at the home position.
    ASSERT_EQ(Write(0x6060, 0, 6, 1), 0u);
    ASSERT_EQ(Write(0x30B0, 0, 1234, 4), 0u);
    // Bit 4 starts homing here. The position is set within this write, with no Advance in between,
    // and bit 12 now means homing attained.
    ASSERT_EQ(Write(0x6040, 0, 0x1F, 2), 0u);
    EXPECT_EQ(ReadSigned(0x6064, 0), 1234);
    EXPECT_EQ(Read(0x6041, 0), 0x1637u) << "homing attained, target reached";

    // A fault stops a running axis.
    ASSERT_EQ(Write(0x6060, 0, 3, 1), 0u);
    m_device->Advance(1300000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 3734);
    m_device->RaiseDeviceError(0x2310);
    m_device->Advance(1400000);
    EXPECT_EQ(ReadSigned(0x6064, 0), 3734);
    EXPECT_EQ(ReadSigned(0x606C, 0), 0);
    EXPECT_EQ(Read(0x6041, 0), 0x0238u);
}

TEST_F(Kora4Device, DataRecorderKeepsPrecedingSamplesAndStopsWhenFull)
{
    // Replaces the device from SetUp. With this line the recorder is full after ten samples.
    ASSERT_NO_FATAL_FAILURE(CreateDevice("Object 0x31E1 2 UInt16 ro 10\n"));
    // The axis runs at 1000 units per second from time 0: its position is the time in ms.
    ASSERT_EQ(Write(0x6060, 0, 3, 1), 0u);
    ASSERT_EQ(Write(0x60FF, 0, 1000, 4), 0u);
    ASSERT_NO_FATAL_FAILURE(EnableOperation());
    // Objects are named as index, sub-index and a zero byte, so 0x60640000 is 0x6064 sub 0. The
    // trigger takes its object in sub 1, its mode in sub 2, the bits it looks at in sub 3 and the
    // value in sub 5: 0x0637 has bit 3 clear, 0x0238 has it set. The last row starts the recorder
    // and has to come after the settings.
    const struct
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t value;
        size_t size;
    } configuration[] =
    {
        {0x31E0, 1, 0x60640000, 4}, {0x31E0, 2, 0x60410000, 4}, {0x31E1, 1, 10, 2},
        // A level trigger on the statusword's fault bit, three samples before it.
        {0x31E2, 1, 0x60410000, 4}, {0x31E2, 2, 8, 1}, {0x31E2, 3, 8, 4}, {0x31E2, 4, 0, 4}, {0x31E2, 5, 8, 4},
        {0x31E2, 6, 3, 2}, {0x31E4, 1, 1, 2},
    };
    for (const auto& entry : configuration)
    {
        ASSERT_EQ(Write(entry.index, entry.subIndex, entry.value, entry.size), 0u) << std::hex << entry.index;
    }
    m_device->Advance(9000);
    EXPECT_EQ(Read(0x31E4, 2), 1u) << "running, not triggered";
    // More than three samples were due by 9 ms, but before the trigger only the latest three are
    // kept.
    EXPECT_EQ(Read(0x31E5, 1), 3u);
    m_device->RaiseDeviceError(0x2310);
    // The sample at 10 ms is the first to see the fault and triggers. It and the next six fill the
    // ten places; the time after that adds nothing.
    m_device->Advance(100000);
    EXPECT_EQ(Read(0x31E4, 2), 2u) << "triggered, stopped when full";
    EXPECT_EQ(Read(0x31E5, 1), 10u);
    // One piece per channel, 4 bytes a sample, oldest first; the channels off hold zeros.
    std::vector<uint8_t> positions;
    std::vector<uint8_t> statuswords;
    // The three preceding samples are those at 7, 8 and 9 ms. The fault stopped the axis at 9, so
    // the seven samples from the trigger on repeat that position.
    const uint32_t position[] = {7, 8, 9, 9, 9, 9, 9, 9, 9, 9};
    for (size_t sample = 0; sample < 10; ++sample)
    {
        const std::vector<uint8_t> bytes = LittleEndian(position[sample], 4);
        positions.insert(positions.end(), bytes.begin(), bytes.end());
        // Matches the positions: running before the trigger, Fault from it on.
        const std::vector<uint8_t> status = LittleEndian(sample < 3 ? 0x0637 : 0x0238, 4);
        statuswords.insert(statuswords.end(), status.begin(), status.end());
    }
    std::vector<uint8_t> piece;
    ASSERT_EQ(m_device->ReadObject(0x31E6, 1, piece), 0u);
    EXPECT_EQ(ToHexText(piece), ToHexText(positions));
    ASSERT_EQ(m_device->ReadObject(0x31E7, 1, piece), 0u);
    EXPECT_EQ(ToHexText(piece), ToHexText(statuswords));
    ASSERT_EQ(m_device->ReadObject(0x31E9, 1, piece), 0u);
    EXPECT_EQ(piece, std::vector<uint8_t>(40, 0));

    // A forced trigger, and a stop before the buffer is full.
    ASSERT_EQ(Write(0x31E2, 2, 0, 1), 0u);
    ASSERT_EQ(Write(0x31E4, 1, 1, 2), 0u);
    EXPECT_EQ(Read(0x31E4, 2), 1u);
    EXPECT_EQ(Read(0x31E5, 1), 0u);
    m_device->Advance(110000);
    // Bit 0 keeps the recorder running and bit 1 forces the trigger; the status in sub 2 shows
    // both in the same places.
    ASSERT_EQ(Write(0x31E4, 1, 3, 2), 0u);
    EXPECT_EQ(Read(0x31E4, 2), 3u);
    m_device->Advance(112000);
    // 0xFFFE has bit 0 clear, which stops the recording. The triggered bit stays, so the status
    // goes from 3 to 2 and the five samples remain readable.
    ASSERT_EQ(Write(0x31E4, 1, 0xFFFE, 2), 0u);
    EXPECT_EQ(Read(0x31E4, 2), 2u);
    EXPECT_EQ(Read(0x31E5, 1), 5u) << "3 preceding samples and those at 111 and 112 ms";
    m_device->Advance(200000);
    EXPECT_EQ(Read(0x31E5, 1), 5u);
}

TEST_F(Kora4Device, DataRecorderTriggerModes)
{
    struct CCase
    {
        const char* name;
        uint8_t mode;
        uint32_t value;
        std::vector<uint32_t> inputs;
        // Whether the trigger has fired after the sample of the same step.
        std::vector<bool> triggered;
    };
    // The trigger watches bit 0 of the digital inputs, which the test sets through the
    // simulator's control object, one value a sample.
    const CCase cases[] =
    {
        {"off", 0, 1, {1, 0, 1}, {false, false, false}},
        {"level", 8, 1, {0, 0, 1}, {false, false, true}},
        {"rising edge", 9, 1, {1, 0, 1}, {false, false, true}},
        {"change", 13, 0xFFFFFFFF, {1, 1, 0}, {false, false, true}},
    };
    uint64_t now = 0;
    // Names 0x60FD as the target once; the writes to sub 3 in the loop all go there.
    ASSERT_EQ(Write(0x5F00, 2, 0x60FD0000, 4), 0u);
    for (const CCase& testCase : cases)
    {
        ASSERT_EQ(Write(0x31E2, 1, 0x60FD0000, 4), 0u);
        ASSERT_EQ(Write(0x31E2, 2, testCase.mode, 1), 0u);
        ASSERT_EQ(Write(0x31E2, 3, 1, 4), 0u);
        ASSERT_EQ(Write(0x31E2, 5, testCase.value, 4), 0u);
        // The first input is in place before the recorder starts, so the edge modes compare the
        // first sample with the same value and can't fire on it.
        ASSERT_EQ(Write(0x5F00, 3, testCase.inputs[0], 4), 0u);
        // Starting again clears the triggered bit left by the case before.
        ASSERT_EQ(Write(0x31E4, 1, 1, 2), 0u);
        for (size_t step = 0; step < testCase.inputs.size(); ++step)
        {
            ASSERT_EQ(Write(0x5F00, 3, testCase.inputs[step], 4), 0u);
            // Device time runs on through all cases, as Advance wants absolute times; each step is
            // the 1 ms of one sample.
            now += 1000;
            m_device->Advance(now);
            EXPECT_EQ((Read(0x31E4, 2) & 2) != 0, testCase.triggered[step]) << testCase.name << " step " << step;
        }
    }
}

TEST_F(Kora4Device, ErrorHistoriesAndTheSimulatorControlObject)
{
    // A test raises a device error through 0x5F00 sub 1: Fault, both histories, error register.
    ASSERT_NO_FATAL_FAILURE(EnableOperation());
    m_device->Advance(1500);
    ASSERT_EQ(Write(0x5F00, 1, 0x8120, 4), 0u);
    EXPECT_EQ(Read(0x6041, 0), 0x0238u);
    EXPECT_EQ(Read(0x1001, 0), 0x11u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    EXPECT_EQ(Read(0x1003, 1), 0x8120u);
    // Sub 2 names the sub-index of the newest message, 6 for the first one, and sub 4 tells that
    // there are new messages.
    EXPECT_EQ(Read(0x10F3, 2), 6u);
    EXPECT_EQ(Read(0x10F3, 4), 1u);
    std::vector<uint8_t> message;
    ASSERT_EQ(m_device->ReadObject(0x10F3, 6, message), 0u);
    // The error code 0x8120 is in bytes 2 and 3, low byte first. The time stamp is the last eight
    // bytes: 60 E3 16 is 0x16E360, 1500000 ns.
    EXPECT_EQ(ToHexText(message), "00 E0 20 81 02 00 00 00 60 E3 16 00 00 00 00 00") << "time stamp 1.5 ms in ns";
    // The ring of eight messages wraps to sub 6.
    for (uint32_t code = 1; code <= 8; ++code)
    {
        m_device->RaiseDeviceError(0x1000 + code);
    }
    EXPECT_EQ(Read(0x10F3, 2), 6u);
    ASSERT_EQ(m_device->ReadObject(0x10F3, 6, message), 0u);
    EXPECT_EQ(ToHexText({message.begin(), message.begin() + 4}), "00 E0 08 10");
    ASSERT_EQ(m_device->ReadObject(0x10F3, 13, message), 0u);
    EXPECT_EQ(ToHexText({message.begin(), message.begin() + 4}), "00 E0 07 10");
    // The fault reset leaves both histories; 0 to 0x10F3 sub 3 deletes the diagnosis history only.
    ASSERT_EQ(Write(0x6040, 0, 0x00, 2), 0u);
    ASSERT_EQ(Write(0x6040, 0, 0x80, 2), 0u);
    EXPECT_EQ(Read(0x6041, 0), 0x0270u);
    EXPECT_EQ(Read(0x1001, 0), 0u);
    // Besides the count and the new-message flag, the message slots themselves must be zeroed,
    // which the loop checks for subs 6 to 13.
    ASSERT_EQ(Write(0x10F3, 3, 0, 1), 0u);
    EXPECT_EQ(Read(0x10F3, 2), 0u);
    EXPECT_EQ(Read(0x10F3, 4), 0u);
    for (uint8_t sub = 6; sub <= 13; ++sub)
    {
        ASSERT_EQ(m_device->ReadObject(0x10F3, sub, message), 0u);
        EXPECT_EQ(message, std::vector<uint8_t>(16, 0)) << int(sub);
    }
    // Nine errors were raised, and this history holds eight of them.
    EXPECT_EQ(Read(0x1003, 0), 8u);

    // 0x5F00 sub 3 sets the object that sub 2 names, whatever its access.
    struct CCase
    {
        uint32_t target;
        uint32_t value;
        uint32_t code;
        uint16_t index;
        uint8_t subIndex;
        uint64_t result;
    };
    // The value is cut to the size of the target: 0xFFFFFC18 leaves 0xFC18 in the 2-byte 0x3160
    // sub 1. The last three targets are refused, for a missing object, a missing sub-index and a
    // recorder Domain.
    const CCase cases[] =
    {
        {0x60FD0000, 0x01800004, 0, 0x60FD, 0, 0x01800004},
        {0x31600100, 0xFFFFFC18, 0, 0x3160, 1, 0xFC18},
        {0x60B90000, 0x0006, 0, 0x60B9, 0, 0x0006},
        {0x60D50000, 0x0003, 0, 0x60D5, 0, 0x0003},
        {0x12340000, 1, kSimAbortNoObject, 0, 0, 0},
        {0x60FD0100, 1, kSimAbortNoSubIndex, 0, 0, 0},
        {0x31E60100, 1, kSimAbortValueRange, 0, 0, 0},
    };
    for (const CCase& testCase : cases)
    {
        // Naming a target succeeds even if it does not exist; the abort code comes from the write
        // of the value.
        ASSERT_EQ(Write(0x5F00, 2, testCase.target, 4), 0u);
        EXPECT_EQ(Write(0x5F00, 3, testCase.value, 4), testCase.code) << std::hex << testCase.target;
        if (testCase.code == 0)
        {
            EXPECT_EQ(Read(testCase.index, testCase.subIndex), testCase.result) << std::hex << testCase.target;
        }
    }
    // Setting 0x60FD through the control object did not make it writable for a normal access.
    EXPECT_EQ(Write(0x60FD, 0, 0, 4), kSimAbortReadOnly);
    // The touch probe: switched on it shows bit 0; switched off it forgets status and counts.
    ASSERT_EQ(Write(0x60B8, 0, 0x0011, 2), 0u);
    EXPECT_EQ(Read(0x60B9, 0), 0x0007u);
    ASSERT_EQ(Write(0x60B8, 0, 0x0010, 2), 0u);
    EXPECT_EQ(Read(0x60B9, 0), 0u);
    EXPECT_EQ(Read(0x60D5, 0), 0u);
}
