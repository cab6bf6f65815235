/*
 * Runs commands through a CGatewayPlcToLumo on top of a scripted device and compares results,
 * errors and the journal of transfers with what is expected. SetUp gives several nodes on two
 * ports distinct device types, so a result shows which node answered. The waiting tests swap in a
 * manual clock and let eight seconds pass on it instead of in real time.
 */
#include "family_gateways/lumo/GatewayPlcToLumo.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace LumoTest;

class LumoPlcTest : public CLumoScriptedTest<CGatewayPlcToLumo>
{
protected:
    void SetUp() override
    {
        m_layer = {{"NodeId", Byte(2)}, {"PortNumber", Byte(0)}};
        for (uint8_t port : {0, 1})
        {
            for (uint8_t node : {0, 2, 5})
            {
                // The value encodes its own address: port 1, node 5 answers 0x00020297, which is
                // 0x00020192 + 0x100 + 5.
                m_dcs.SetValue<uint32_t>(port, node, 0x1000, 0, 0x00020192U + port * 0x100 + node);
            }
        }
    }
};

struct SPlcRow
{
    // The journal is one string of transfers in the order sent, so reordering the reads of a
    // command breaks its row. An empty string means that the command must succeed without any
    // transfer.
    uint32_t commandId;
    const char* journal;
};

// What each id sends to a node whose every object answers with its width.
constexpr SPlcRow kPlcRows[] = {
    {0x10001, "R1000.0"},   {0x10002, "W2000.0"},   {0x10003, "W1011.1"},
    {0x10004, "W1010.1"},   {0x10011, "CQ"},        {0x10012, "CS"},
    {0x10013, "CR"},        {0x10014, "NMT"},       {0x10021, "LS"},
    {0x10022, "LR"},        {0x40001, "R5003.2 R5003.1 R5003.3 R5003.4"},
    {0x40002, "R1000.0"},   {0x50001, "NMT"},       {0x50002, "R1001.0"},
    {0x50011, "W1003.0"},   {0x50012, "R1003.0"},   {0x50013, "R1003.1"},
    {0x50021, ""},          {0xB0011, "W1010.1"},   {0xB0012, "W1011.1"},
    {0xD0001, "R1018.1"},   {0xD0002, "R1000.0"},   {0xD0003, "SR1008.0"},
    {0xD0004, "R1018.2"},   {0xD0005, "R1018.3"},   {0xD0006, "R1018.4"},
    {0xD0011, "R5000.0"},   {0xD0012, "W5000.0"},   {0xD0023, "W1010.1"},
    {0xD0024, "NMT"},       {0xD0025, "R1001.0"},   {0xE0002, "W6040.0"},
    {0xE0006, "R6041.0 W6040.0 R6041.0"},        {0xE0008, "R6041.0"},
};

TEST_F(LumoPlcTest, EveryIdOfTheTableReachesItsHandler)
{
    // The size matters as much as the presence of an object: it has to match the width the handler
    // asks for.
    const struct
    {
        uint16_t index;
        uint8_t sub;
        uint8_t size;
    } objects[] = {{0x1001, 0, 1}, {0x1003, 0, 1}, {0x1003, 1, 4}, {0x1008, 0, 6}, {0x1018, 1, 4},
                   {0x1018, 2, 4}, {0x1018, 3, 4}, {0x1018, 4, 4}, {0x5000, 0, 1}, {0x5003, 1, 2},
                   {0x5003, 2, 2}, {0x5003, 3, 2}, {0x5003, 4, 2}};
    for (const auto& object : objects)
    {
        m_dcs.SetObject(0, 2, object.index, object.sub, std::vector<uint8_t>(object.size, 0x31));
    }
    // Stands in for the drive's state machine: controlword 0 leads to statusword 0x0240, any other
    // to 0x0237. 0xE0006 reads the statusword again after its write and needs to see a result
    // there.
    m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword) {
        statusword = controlword == 0 ? 0x0240 : 0x0237;
        return true;
    };
    // A row added to the gateway's table needs one in kPlcRows too, or it would go untested.
    ASSERT_EQ(CGatewayPlcToLumo::Rows().size(), std::size(kPlcRows));
    for (const SPlcRow& row : kPlcRows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "id 0x" << row.commandId);
        // An earlier row may have moved the statusword by writing the controlword, so it is set
        // back before each command to keep the rows independent.
        m_dcs.SetValue<uint16_t>(0, 2, 0x6041, 0, 0x0237);
        m_dcs.ClearCalls();
        auto command = MakeKmxCommand(row.commandId);
        // The general object read and write have no fixed object, so they need an index and a
        // length: 4 bytes of 0x1000 for the read, 2 bytes of 0x2000 for the write.
        if (row.commandId == 0x10001)
        {
            SetInput<uint16_t>(*command, 0, 0x1000);
            SetInput<uint32_t>(*command, 2, 4);
        }
        if (row.commandId == 0x10002)
        {
            SetInput<uint16_t>(*command, 0, 0x2000);
            SetInput<uint32_t>(*command, 3, 2);
        }
        EXPECT_TRUE(RunCommand(*command));
        EXPECT_EQ(ErrorCodeOf(*command), 0U);
        EXPECT_EQ(Journal(m_dcs.Calls()), row.journal);
    }
}

// Without a PortNumber, node 0 is looked up on port 0 and node 5 on port 1. A port that is named
// wins: node 5 with port 0 answers 0x00020197.
TEST_F(LumoPlcTest, APortNumberThatIsMissingFollowsTheNodeId)
{
    const struct
    {
        SLayerParameters layer;
        uint32_t deviceType;
    } cases[] = {
        {{{"NodeId", Byte(0)}}, 0x00020192U},
        {{{"NodeId", Byte(5)}}, 0x00020192U + 0x100 + 5},
        {{{"NodeId", Byte(0)}, {"PortNumber", Byte(1)}}, 0x00020192U + 0x100},
        {{{"NodeId", Byte(5)}, {"PortNumber", Byte(0)}}, 0x00020192U + 5},
    };
    for (const auto& addressing : cases)
    {
        m_layer = addressing.layer;
        auto command = Run(0x40002);
        EXPECT_EQ(ErrorCodeOf(*command), 0U);
        EXPECT_EQ(Return<uint32_t>(*command, 0), addressing.deviceType);
    }
    // The network services have no node to follow: they need the port.
    m_layer = {{"NodeId", Byte(5)}};
    EXPECT_EQ(ErrorCodeOf(*Run(0x10014, uint16_t{5}, uint16_t{0x81})), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_dcs.CallsOf(CScriptedLumoDcs::kSendNmtService).empty());
}

TEST_F(LumoPlcTest, GotoSafeStateSucceedsWithoutANodeOrATransfer)
{
    m_layer.clear();
    // No node is named at all, so the command must succeed without resolving an address.
    auto command = Run(0x50021);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(LumoPlcTest, SendLssFrameOfTenBytesSendsTheFirstEight)
{
    const std::vector<uint8_t> frame{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ExpectTheLssFrameCutToEightBytes(frame);

    // When sending fails, the error code also comes back in return parameter 0, where the caller
    // reads it as data.
    m_dcs.m_silentCode = 0x22000002;
    auto failed = MakeKmxCommand(0x10021);
    failed->SetParameterData(0, frame.data(), 3);
    EXPECT_FALSE(RunCommand(*failed));
    EXPECT_EQ(Return<uint32_t>(*failed, 0), 0x22000002U);
}

TEST_F(LumoPlcTest, WaitForRebootFailsAfterEightSecondsWithTheLastReadsError)
{
    CDvxManualClock clock;
    // The clock is a local object, so the replacement has to be undone before the test returns, or
    // the global clock would point to a dead object.
    CDvxClock::Replace(&clock);
    m_dcs.m_silentCode = 0x33000001;
    const uint64_t start = clock.NowMilliseconds();
    auto command = Run(0x50002, uint32_t{100});
    const uint64_t elapsed = clock.NowMilliseconds() - start;
    CDvxClock::Replace(nullptr);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0x33000001U);
    // The argument of 100 does not shorten the wait: it lasts eight seconds, with 20 ms allowed
    // for the step that crosses the limit.
    EXPECT_GE(elapsed, 8000U);
    EXPECT_LE(elapsed, 8020U);
}

TEST_F(LumoPlcTest, ResetDeviceWithWaitSucceedsOnASilentDevice)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    // Reads time out while other calls still work, so the reset itself goes out and the device
    // then stays silent. Unlike the plain wait for reboot, this command still ends successfully.
    m_dcs.m_intercept = [](CCommandRoot& command, const CScriptedLumoDcs::SCall& call) {
        if ((call.commandId & 0xFFFF) != CScriptedLumoDcs::kReadObject)
        {
            return false;
        }
        CErrorInfo timeout;
        timeout.SetError(0x33000001);
        command.SetResult(false, &timeout);
        return true;
    };
    auto command = Run(0x50001, uint32_t{1}, uint32_t{100});
    const uint64_t elapsed = clock.NowMilliseconds();
    CDvxClock::Replace(nullptr);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    const auto nmt = m_dcs.CallsOf(CScriptedLumoDcs::kSendNmtService);
    ASSERT_EQ(nmt.size(), 1U);
    EXPECT_EQ(nmt[0].nodeId, 2U);
    EXPECT_EQ(nmt[0].value, 0x81U);
    EXPECT_GE(elapsed, 8000U);
}

TEST_F(LumoPlcTest, WriteNodeIdRefusesAValueBeyondOneByte)
{
    m_dcs.SetObject(0, 2, 0x5000, 0, {0x7F});
    EXPECT_EQ(Return<uint32_t>(*Run(0xD0011), 0), 0x7FU);
    // Cut to one byte, 0x1FF would be stored as 0xFF, so the value is refused before any write.
    auto refused = Run(0xD0012, uint32_t{0x1FF});
    EXPECT_EQ(ErrorCodeOf(*refused), 0x06090030U);
    EXPECT_TRUE(m_dcs.CallsOf(CScriptedLumoDcs::kWriteObject).empty());
    EXPECT_EQ(Run(0xD0012, uint32_t{0x7E})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.ValueOf(0, 2, 0x5000, 0), 0x7EU);
}

TEST_F(LumoPlcTest, ReadDeviceNameFallsBackToFourBytesAndStopsAtTheFirstZero)
{
    // The zero after the second character ends the name, and the bytes behind it are dropped.
    m_dcs.SetObject(0, 2, 0x1008, 0, {'K', 'P', 0, 'x', 'y', 'z'});
    EXPECT_EQ(ReturnBytes(*Run(0xD0003), 0), (std::vector<uint8_t>{'K', 'P'}));
    // Clears the six-byte name before the four-byte one is stored.
    m_dcs.Object(0, 2, 0x1008, 0) = {};
    m_dcs.SetObject(0, 2, 0x1008, 0, {'P', 'L', 'C', '1'});
    // Refusing the start of the segmented read forces the plain read. The four bytes contain no
    // zero, so the name ends with the data.
    m_dcs.m_intercept = [](CCommandRoot& command, const CScriptedLumoDcs::SCall& call) {
        if ((call.commandId & 0xFFFF) != CScriptedLumoDcs::kInitiateSegmentedRead)
        {
            return false;
        }
        CErrorInfo refused;
        refused.SetError(0x06010000);
        command.SetResult(false, &refused);
        return true;
    };
    auto fallback = Run(0xD0003);
    EXPECT_EQ(fallback->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnBytes(*fallback, 0), (std::vector<uint8_t>{'P', 'L', 'C', '1'}));
}
}
