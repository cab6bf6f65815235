// The serial-number handler on a scripted communication: parsing of the text, the program stop and
// start around the write, and the waits on the replaceable clock.
#include "core/platform/DvxClock.h"
#include "firmware/download/TarvexSerialNumberHandler.h"
#include "tests/firmware/download/DownloadDoubles.h"

#include <gtest/gtest.h>

namespace
{
// Gives the eight bytes of a 64-bit value with the lowest byte first, as the handler writes them:
// 0x1234 becomes 34 12 and six zero bytes.
std::vector<uint8_t> LittleEndian(uint64_t value)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 8; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

class SerialNumberHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler's waits run on this manual clock, so a 3000 ms wait costs no real time. It
        // is a member of the fixture, so TearDown has to take it out before it is destroyed.
        CDvxClock::Replace(&m_clock);
        m_handler.SetCommunication(&m_communication);
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    CDvxManualClock m_clock;
    CScriptedCommunication m_communication;
    CTarvexSerialNumberHandler m_handler;
};

TEST_F(SerialNumberHandlerTest, TextsAndTheValueWritten)
{
    struct SCase
    {
        const char* text;
        bool ok;
        uint64_t value;
    };
    // The number ends at the first character that is no hex digit, so "00FF-0815-AB" gives 0xFF.
    // The limit is on the value, not on the count of characters: 21 digits with leading zeros
    // pass, 17 significant digits do not.
    const SCase cases[] = {
        {"1234", true, 0x1234},
        {"00FF-0815-AB", true, 0xFF},
        {"aBcD", true, 0xABCD},
        {"FFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFull},
        {"000000000000000000001", true, 1},
        // Refused: not a number at all (it must not become serial number 0), or too long.
        {"0x1234", true, 0},
        {"x1234", false, 0},
        {" 12", false, 0},
        {"", false, 0},
        {"1FFFFFFFFFFFFFFFF", false, 0},
    };
    for (const SCase& check : cases)
    {
        SCOPED_TRACE(check.text);
        // One communication serves all the cases, so the writes of the case before must go for the
        // count of one to hold.
        m_communication.m_writes.clear();
        // A start value that is no result of the handler: finding it again after a success shows
        // that the code is written on failure only.
        uint32_t code = 0xABCD;
        EXPECT_EQ(m_handler.UpdateSerialNumber(check.text, &code), check.ok ? 1 : 0);
        if (check.ok)
        {
            EXPECT_EQ(code, 0xABCDu);
            ASSERT_EQ(m_communication.m_writes.size(), 1u);
            EXPECT_EQ(m_communication.m_writes[0].index, 0x2100);
            EXPECT_EQ(m_communication.m_writes[0].subIndex, 1);
            EXPECT_EQ(m_communication.m_writes[0].data, LittleEndian(check.value));
        }
        else
        {
            EXPECT_EQ(code, 0x10000027u);
            EXPECT_TRUE(m_communication.m_writes.empty());
        }
    }
}

TEST_F(SerialNumberHandlerTest, RunningProgramIsStoppedAndStartedAroundTheWrite)
{
    m_communication.m_programState = 1;
    uint32_t code = 0;
    EXPECT_EQ(m_handler.UpdateSerialNumber("42", &code), 1);
    ASSERT_EQ(m_communication.m_writes.size(), 3u);
    EXPECT_EQ(m_communication.m_writes[0].index, 0x1F51);
    EXPECT_EQ(m_communication.m_writes[0].data, std::vector<uint8_t>{0});
    EXPECT_EQ(m_communication.m_writes[1].data, LittleEndian(0x42));
    EXPECT_EQ(m_communication.m_writes[2].index, 0x1F51);
    EXPECT_EQ(m_communication.m_writes[2].data, std::vector<uint8_t>{1});
    EXPECT_LT(m_clock.NowMilliseconds(), 100u) << "both states were read at once";
}

TEST_F(SerialNumberHandlerTest, DeviceThatNeverStopsIsWaitedForThenWrittenAndRestarted)
{
    m_communication.m_programState = 1;
    // The control writes are still accepted and recorded, but the state stays 1, so the wait for 0
    // runs to its end while the later wait for 1 is met at its first read.
    m_communication.m_followsControl = false;
    const uint64_t start = m_clock.NowMilliseconds();
    EXPECT_EQ(m_handler.UpdateSerialNumber("7", nullptr), 1);
    ASSERT_EQ(m_communication.m_writes.size(), 3u);
    EXPECT_EQ(m_communication.m_writes[1].data, LittleEndian(7));
    // 3000 ms for 0, then the state 1 is read at once.
    EXPECT_GE(m_clock.NowMilliseconds() - start, 3000u);
    EXPECT_LT(m_clock.NowMilliseconds() - start, 3200u);
    // With a time of 0 and the state still at 1 the wait reports failure.
    EXPECT_FALSE(m_handler.WaitForProgramState(0, 0));
}

TEST_F(SerialNumberHandlerTest, FailedWriteGivesTheCodeOnlyWithADeviceError)
{
    m_communication.m_programState = 1;
    // The device's own code does not reach the caller, who gets the handler's general 0x10000027
    // instead. Failed writes are recorded too, hence the count of three below.
    m_communication.m_writeErrorCode = 0x06010002;
    uint32_t code = 0;
    EXPECT_EQ(m_handler.UpdateSerialNumber("1", &code), 0);
    EXPECT_EQ(code, 0x10000027u);
    EXPECT_EQ(m_communication.m_writes.size(), 3u) << "the program is started again after the failure";

    CTarvexSerialNumberHandler unbound;
    code = 0;
    EXPECT_EQ(unbound.UpdateSerialNumber("1", &code), 0);
    EXPECT_EQ(code, 0u) << "no communication: no device error to report";
    EXPECT_FALSE(unbound.IsProgramState(0));
}
} // namespace
