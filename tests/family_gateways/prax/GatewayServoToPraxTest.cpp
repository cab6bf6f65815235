// The Prax Servo gateway on a scripted Prax: its own status and control words, identity words,
// transfers of any size with their guards, the parameter words refused while enabled, the state
// and reboot waits, and the node id every device command needs.
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/prax/GatewayServoToPrax.h"
#include "kmx/Command_KMX_Parameter.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/prax/ScriptedPraxDcs.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace KmxCommandId;
using D = CScriptedPraxDcs;

// The high 16 bits of the id choose the command class, and every group not listed becomes a state
// machine command. Run checks that the created command reports the id it was asked for.
std::unique_ptr<CCommandRoot> MakeCommand(uint32_t commandId)
{
    switch (commandId >> 16)
    {
    case 0x5:
        return std::make_unique<CCommand_KMX_ErrorHandling>(commandId);
    case 0xB:
        return std::make_unique<CCommand_KMX_Parameter>(commandId);
    case 0xD:
        return std::make_unique<CCommand_KMX_Scanning>(commandId);
    default:
        return std::make_unique<CCommand_KMX_StateMachine>(commandId);
    }
}

uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

template <class TValue>
TValue Return(const CCommandRoot& command, int index)
{
    // The bytes are copied without conversion, so TValue has to be the type the command returns,
    // such as uint32_t for the state queries.
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

using FamilyTest::Counting;
using FamilyTest::SetNodeId;

class GatewayServoToPraxTest : public ::testing::Test
{
protected:
    // The gateway's waits and the scripted device share one manual clock, so timeouts of seconds
    // pass without real waiting. The device starts disabled (status 0x0100) with a control word of
    // 0. Object 0x2005 has the three subindexes that the store and restore commands write.
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_dcs.m_clock = &m_clock;
        m_dcs.SetValue<uint16_t>(0x2000, 0, 0);
        m_dcs.SetValue<uint16_t>(0x2001, 0, 0x0100);
        m_dcs.SetObject(0x2005, 1, {0, 0, 0, 0});
        m_dcs.SetObject(0x2005, 2, {0, 0, 0, 0});
        m_dcs.SetObject(0x2005, 3, {0, 0, 0, 0});
    }
    // The global clock must be put back before the fixture goes, because it points to a member of
    // it.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // The command of the id with the node id 3 and the inputs in order, after it ran.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = MakeCommand(commandId);
        EXPECT_EQ(command->GetCommandId(), commandId);
        SetNodeId(*command, 3);
        // The comma fold runs from left to right, so each input gets the next position. Its length
        // is the sizeof of the argument's type, which is why callers spell out uint16_t{...} and
        // uint8_t{...}: a plain int would be sent as four bytes.
        int index = 0;
        ((command->SetParameterData(index++, &inputs, sizeof(inputs))), ...);
        RunCommand(*command, &m_dcs);
        return command;
    }
    // The gateway is attached only while the command runs, so a command handed back to a test
    // holds no pointer to it. The device layer may be null, which one test uses to probe without a
    // device.
    void RunCommand(CCommandRoot& command, CDeviceCommandSetManager* dcs)
    {
        command.SetGateway(&m_gateway);
        command.Execute(dcs, D::kHandle, 0);
        command.SetGateway(nullptr);
    }
    // Run cannot carry these bytes, since it would copy the vector object itself and not its
    // contents. The data go in as parameter 2 and their length as parameter 3.
    std::unique_ptr<CCommandRoot> SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
    {
        auto command = MakeCommand(Parameter::kSetObject);
        SetNodeId(*command, 3);
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        const auto size = static_cast<uint32_t>(data.size());
        command->SetParameterData(3, &size, sizeof(size));
        RunCommand(*command, &m_dcs);
        return command;
    }

    // The clock is declared before the device that points to it, so it is destroyed after it.
    CDvxManualClock m_clock{1000};
    CScriptedPraxDcs m_dcs;
    CGatewayServoToPrax m_gateway;
};

TEST_F(GatewayServoToPraxTest, StateQueriesReadTheirOwnBitAndEnableNeedsTheDisabledState)
{
    // 0x1200 combines fault (0x1000) with enabled (0x0200) and leaves disabled (0x0100) clear, so
    // two queries answer 1 and the third answers 0.
    m_dcs.SetValue<uint16_t>(0x2001, 0, 0x1200);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetFaultState), 0), 1u);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 0u);
    const auto refused = Run(StateMachine::kSetEnableState);
    EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed);
    // The refusal carries no error code, so the Failed status and the missing write are its only
    // signs.
    EXPECT_EQ(ErrorCodeOf(*refused), 0u);
    EXPECT_TRUE(m_dcs.CallsOf(D::kWriteObject).empty());

    m_dcs.SetValue<uint16_t>(0x2001, 0, 0x0100);
    // The scripted status follows the control word here, which lets the wait for the enabled state
    // end.
    EXPECT_EQ(Run(StateMachine::kSetEnableState)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.BytesOf(0x2000, 0), (std::vector<uint8_t>{1, 0}));
    // Enabled already: nothing written.
    const size_t writes = m_dcs.CallsOf(D::kWriteObject).size();
    EXPECT_EQ(Run(StateMachine::kSetEnableState)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject).size(), writes);
    // Disable clears bit 0 and waits for the disabled state.
    m_dcs.SetValue<uint16_t>(0x2000, 0, 0x0011);
    EXPECT_EQ(Run(StateMachine::kSetDisableState)->GetStatus(), CommandStatus::Successful);
    // 0x0011 becomes 0x0010: only bit 0 is cleared and the other bits of the control word are
    // kept.
    EXPECT_EQ(m_dcs.BytesOf(0x2000, 0), (std::vector<uint8_t>{0x10, 0}));
    // In fault or disabled the disable writes nothing.
    for (const uint16_t status : {uint16_t{0x0100}, uint16_t{0x1000}})
    {
        m_dcs.SetValue<uint16_t>(0x2001, 0, status);
        const size_t before = m_dcs.CallsOf(D::kWriteObject).size();
        EXPECT_EQ(Run(ErrorHandling::kGotoSafeState)->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject).size(), before);
    }
}

TEST_F(GatewayServoToPraxTest, ServoStateWaitGivesUpAfter2000Ms)
{
    // With the status frozen, the state the gateway waits for never comes.
    m_dcs.m_statusFollowsControl = false;
    for (const uint32_t id : {StateMachine::kSetEnableState, StateMachine::kSetDisableState})
    {
        SCOPED_TRACE(id);
        // Each command starts from the state in which it really writes and waits: enable from
        // disabled, disable from enabled. From the target state it would succeed at once.
        m_dcs.SetValue<uint16_t>(0x2001, 0, id == StateMachine::kSetEnableState ? 0x0100 : 0x0200);
        const uint64_t start = m_clock.NowMilliseconds();
        const auto command = Run(id);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
        EXPECT_GT(m_clock.NowMilliseconds() - start, 2000u);
        // The upper bound leaves 100 ms for the last poll to overshoot the limit.
        EXPECT_LT(m_clock.NowMilliseconds() - start, 2100u);
    }
}

TEST_F(GatewayServoToPraxTest, RebootWaitPollsForUpTo8000Ms)
{
    const uint64_t start = m_clock.NowMilliseconds();
    const auto silent = Run(Scanning::kWaitForReboot);
    // The test has not set object 0x2003 subindex 1 yet. The error that remains after the wait is
    // the device's answer for a missing object, not a timeout code.
    EXPECT_EQ(ErrorCodeOf(*silent), 0x06020000u);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 8000u);
    EXPECT_LT(m_clock.NowMilliseconds() - start, 8100u);
    // Once the object can be read, the same wait succeeds, here through the id of the error
    // handling group.
    m_dcs.SetObject(0x2003, 1, {1});
    EXPECT_EQ(Run(ErrorHandling::kWaitForReboot)->GetStatus(), CommandStatus::Successful);
}

TEST_F(GatewayServoToPraxTest, IdentityComesFromTheVersionWordsAndTheSerialNumber)
{
    m_dcs.SetValue<uint16_t>(0x5002, 1, 0x0101);
    m_dcs.SetValue<uint16_t>(0x5002, 2, 0x0202);
    m_dcs.SetValue<uint16_t>(0x5002, 3, 0x0303);
    m_dcs.SetValue<uint16_t>(0x5002, 4, 0x0404);
    m_dcs.SetObject(0x5001, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // The product code joins subindex 2 as the high word with subindex 3 as the low word, 0x0202
    // and 0x0303. The revision number joins subindexes 1 and 4 in the same way.
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadProductCode), 0), 0x02020303u);
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadRevisionNumber), 0), 0x01010404u);
    // The first four of the eight bytes are read with the low byte first, so 1, 2, 3, 4 gives
    // 0x04030201 and the last four do not count.
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadSerialNumber), 0), 0x04030201u);
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0x1234u);
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadDeviceType), 0), 0x00020192u);
    // A serial number of another length is refused.
    m_dcs.SetObject(0x5001, 0, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(ErrorCodeOf(*Run(Scanning::kReadSerialNumber)), ErrorCode::kInternal);
}

TEST_F(GatewayServoToPraxTest, DeviceNameStopsAtTheBytesRead)
{
    // A name of 10 bytes without a terminating zero: the name is those 10 bytes.
    m_dcs.SetObject(0x5000, 0, {'P', 'r', 'a', 'x', ' ', 'S', 'e', 'r', 'v', 'o'});
    auto command = Run(Scanning::kReadDeviceName);
    std::vector<char> name(command->GetReturnParameterLength(0));
    command->GetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    // The string is built from the full returned length, so a zero or padding after the name would
    // make the comparison fail.
    EXPECT_EQ(std::string(name.begin(), name.end()), "Prax Servo");
}

TEST_F(GatewayServoToPraxTest, ObjectTransfersOfAnySize)
{
    // 10 bytes of a 6-byte object: 10 bytes, the last 4 zero, and 6 read.
    m_dcs.SetObject(0x3000, 1, Counting(6));
    auto read = Run(Parameter::kGetObject, uint16_t{0x3000}, uint8_t{1}, uint32_t{10});
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful);
    std::vector<uint8_t> data(read->GetReturnParameterLength(0));
    read->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> expected = Counting(6);
    expected.resize(10, 0);
    EXPECT_EQ(data, expected);
    // The second return value is the number of bytes read, which tells the caller where the zero
    // padding starts.
    EXPECT_EQ(Return<uint32_t>(*read, 1), 6u);

    // 100 bytes: 59 bytes (control 0x00), then 41 (toggle and last, 0x03).
    m_dcs.SetObject(0x3000, 2, {});
    const auto write = SetObject(0x3000, 2, Counting(100));
    EXPECT_EQ(write->GetStatus(), CommandStatus::Successful);
    // The split shows the largest segment, 59 bytes, and the remainder: 59 + 41 = 100.
    const auto segments = m_dcs.CallsOf(D::kSegmentWrite);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].data.size(), 59u);
    EXPECT_EQ(segments[0].controlByte, 0x00);
    EXPECT_EQ(segments[1].data.size(), 41u);
    EXPECT_EQ(segments[1].controlByte, 0x03);
    EXPECT_EQ(m_dcs.BytesOf(0x3000, 2), Counting(100));
}

TEST_F(GatewayServoToPraxTest, TransfersThatCannotEndAreAbortedWithAGeneralError)
{
    struct SCase
    {
        uint32_t size;
        bool emptySegments;
    };
    // A buffer smaller than the object, and a device that sends empty segments.
    m_dcs.SetObject(0x3000, 1, Counting(20));
    for (const SCase& entry : {SCase{10, false}, SCase{20, true}})
    {
        SCOPED_TRACE(entry.size);
        m_dcs.m_emptySegments = entry.emptySegments;
        // The journal keeps growing over both cases, so the new abort is counted against this
        // earlier number.
        const size_t aborts = m_dcs.CallsOf(D::kAbort).size();
        const auto command = Run(Parameter::kGetObject, uint16_t{0x3000}, uint8_t{1}, entry.size);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadDataSizeReceived);
        const auto abortCalls = m_dcs.CallsOf(D::kAbort);
        ASSERT_EQ(abortCalls.size(), aborts + 1);
        EXPECT_EQ(abortCalls.back().value, ErrorCode::kSdoGeneralError);
        // This count covers both cases together, so at most one segment is read in all. The
        // gateway must give up on the first empty segment instead of asking again.
        EXPECT_LE(m_dcs.CallsOf(D::kSegmentRead).size(), 1u);
    }
    // A device that takes nothing of a segment.
    m_dcs.SetObject(0x3000, 2, {});
    // Accepting 0 of the 30 bytes makes no progress, and repeating the segment could go on for
    // ever. Exactly one segment write is therefore expected.
    m_dcs.m_acceptCounts = {0};
    EXPECT_EQ(ErrorCodeOf(*SetObject(0x3000, 2, Counting(30))), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(m_dcs.CallsOf(D::kSegmentWrite).size(), 1u);
}

TEST_F(GatewayServoToPraxTest, ParameterWordsAreRefusedWhileEnabledAndRaiseTheTimeoutOtherwise)
{
    // 0x0200 is the enabled state, in which storing or restoring parameters is refused before
    // anything is written.
    m_dcs.SetValue<uint16_t>(0x2001, 0, 0x0200);
    for (const uint32_t id : {Parameter::kRestore, Parameter::kRestoreFactory, Parameter::kStore})
    {
        SCOPED_TRACE(id);
        const auto command = Run(id);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadDeviceState);
        CErrorInfo errorInfo;
        command->GetErrorInfo(&errorInfo);
        EXPECT_EQ(errorInfo.GetProducer(), nullptr);
        // A refused command must leave the stack timeout at 500.
        EXPECT_EQ(m_dcs.m_timeout, 500u);
    }
    EXPECT_TRUE(m_dcs.CallsOf(D::kWriteObject).empty());

    m_dcs.SetValue<uint16_t>(0x2001, 0, 0x0100);
    struct SCase
    {
        uint32_t commandId;
        uint8_t subIndex;
        std::vector<uint8_t> word;
    };
    // The commands share object 0x2005 and differ in subindex and word: store writes "save" to 1,
    // restore and factory restore write "load" to 2 and 3.
    for (const SCase& entry : {SCase{Parameter::kStore, 1, {'s', 'a', 'v', 'e'}},
                               SCase{Parameter::kRestore, 2, {'l', 'o', 'a', 'd'}},
                               SCase{Parameter::kRestoreFactory, 3, {'l', 'o', 'a', 'd'}}})
    {
        EXPECT_EQ(Run(entry.commandId)->GetStatus(), CommandStatus::Successful);
        const auto writes = m_dcs.CallsOf(D::kWriteObject);
        EXPECT_EQ(writes.back().index, 0x2005);
        EXPECT_EQ(writes.back().subIndex, entry.subIndex);
        EXPECT_EQ(writes.back().data, entry.word);
        // The timeout recorded with the call shows that it was 5000 during the write, and the next
        // check shows that it is back at 500 afterwards.
        EXPECT_EQ(writes.back().stackTimeout, 5000u);
        EXPECT_EQ(m_dcs.m_timeout, 500u);
    }
}

TEST_F(GatewayServoToPraxTest, WithoutNodeIdOrDeviceNothingIsSent)
{
    // SetNodeId is left out on purpose, so the command has to fail before any exchange.
    auto command = MakeCommand(StateMachine::kGetEnableState);
    RunCommand(*command, &m_dcs);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_TRUE(m_dcs.Calls().empty());

    // The probe: no device. The parameter words stay Idle (so undescribed); the rest fail.
    for (const uint32_t id : {Parameter::kStore, Parameter::kRestore, Parameter::kRestoreFactory})
    {
        auto probe = MakeCommand(id);
        probe->SetGateway(&m_gateway);
        // The gateway is called directly, so the status seen is the one it leaves, before Execute
        // can act on it.
        EXPECT_EQ(m_gateway.ProcessCommand(probe.get(), nullptr, 0, 0), 0);
        EXPECT_EQ(probe->GetStatus(), CommandStatus::Idle);
    }
    auto probe = MakeCommand(StateMachine::kGetFaultState);
    SetNodeId(*probe, 3);
    RunCommand(*probe, nullptr);
    EXPECT_EQ(ErrorCodeOf(*probe), ErrorCode::kInternal);
    // Ids outside the table stay Idle and end as "Function not supported".
    auto other = MakeCommand(Scanning::kReadNodeId);
    SetNodeId(*other, 3);
    RunCommand(*other, &m_dcs);
    EXPECT_EQ(ErrorCodeOf(*other), ErrorCode::kFunctionNotSupported);
    // The journal is checked over the whole test, so none of the commands above may have reached
    // the device.
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// Stopping is what SetStoppingState leaves and needs nothing for: every state without the enabled bit.
TEST_F(GatewayServoToPraxTest, StoppingStateAndStop)
{
    // The status stays frozen, so a stop command can succeed only if it does not wait for the
    // state to change.
    m_dcs.m_statusFollowsControl = false;
    // The enabled bit alone decides: 0x0000 counts as stopping although no state bit is set, while
    // 0x1200 does not because it is enabled as well as in fault.
    for (const auto& [status, stopping] :
         {std::pair<uint16_t, uint32_t>{0x0000, 1}, {0x0200, 0}, {0x0100, 1}, {0x1000, 1}, {0x1200, 0}})
    {
        m_dcs.SetValue<uint16_t>(0x2001, 0, status);
        EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetStoppingState), 0), stopping) << status;
    }
    m_dcs.SetValue<uint16_t>(0x2001, 0, 0x0100);
    EXPECT_EQ(Run(StateMachine::kSetStoppingState)->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(m_dcs.CallsOf(D::kWriteObject).empty());
    m_dcs.SetValue<uint16_t>(0x2001, 0, 0x0200);
    EXPECT_EQ(Run(StateMachine::kSetStoppingState)->GetStatus(), CommandStatus::Successful);
    // The control word was 0, so 4 is the stop bit alone.
    EXPECT_EQ(m_dcs.BytesOf(0x2000, 0), (std::vector<uint8_t>{4, 0}));
    // The count has to be adjusted whenever a command is added to the gateway or removed from it.
    EXPECT_EQ(CGatewayServoToPrax::CommandCount(), 26u);
}
}
