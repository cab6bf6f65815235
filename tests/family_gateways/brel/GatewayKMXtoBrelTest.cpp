// The Brel family base as its handlers reach it: the read fall-back on the device's own code,
// segmented transfers and the guard against a device that makes no progress, the state wait
// timed from the stopping parameters, the reset, the reboot wait and the transfer rates.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "tests/family_gateways/brel/BrelTestSupport.h"

#include <numeric>

namespace
{
using namespace TorvTest;
using namespace BrelTest;
using namespace KmxCommandId;
using D = CScriptedTorvDcs;

// Runs transfers, state changes, resets and transfer-rate commands of the Brel gateway against the
// scripted device and checks what it does when the device refuses, stays silent or makes no
// progress. Such behaviour is set up in m_dcs: readError and writeError on an object, queued
// segment answers, the effect of a controlword, or an intercept. The results are read from the
// command, from the log of calls and from the object values left behind, and waiting times are
// differences of m_clock. Time-outs that a command raises for itself have to be back at their old
// values when it ends.
class GatewayKMXtoBrelTest : public CBrelScriptedTest
{
protected:
    std::vector<uint32_t> SegmentSizes() const
    {
        std::vector<uint32_t> sizes;
        // The sizes keep the order of the log, so one comparison checks both how the data was
        // split and in which order it went out.
        for (const D::SCall& call : m_dcs.CallsOf(kSegmentedWrite))
        {
            sizes.push_back(call.size);
        }
        return sizes;
    }
};

TEST_F(GatewayKMXtoBrelTest, ExpeditedReadAnsweredSegmentedOnlyIsRepeatedSegmented)
{
    // Both codes mean that the object has to be read by a segmented transfer. The repeat hides
    // them from the caller, who sees success and error code 0.
    for (const uint32_t code : {0x10000023u, 0x0F00FFC1u})
    {
        SCOPED_TRACE(code);
        m_dcs.ClearCalls();
        m_dcs.SetObject(0x2200, 3, {1, 2, 3, 4});
        m_dcs.Object(0x2200, 3).readError = code;
        const auto command = Run(CanOpen::kGetObject, uint16_t{0x2200}, uint8_t{3}, uint32_t{4});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        EXPECT_EQ(ReturnBytes(*command, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
        // No segment read follows the initiate command, so its answer already brought all four
        // bytes.
        EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{kReadObject, kInitiateSegmentedRead}));
        // The Brel initiate command carries the room in the buffer.
        EXPECT_EQ(m_dcs.CallsOf(kInitiateSegmentedRead)[0].size, 4u);
    }
    // Any other refusal stays one.
    m_dcs.Object(0x2200, 3).readError = 0x06020000;
    // 0x06020000 says that the object does not exist. A segmented repeat could not help, so the
    // code reaches the caller unchanged.
    const auto refused = Run(CanOpen::kGetObject, uint16_t{0x2200}, uint8_t{3}, uint32_t{4});
    EXPECT_EQ(ErrorCodeOf(*refused), 0x06020000u);
}

TEST_F(GatewayKMXtoBrelTest, LongWriteGoesIn255ByteSegmentsWithTheLastBitOnTheLast)
{
    m_dcs.SetObject(0x2201, 0, {});
    const auto data = Counting(600);
    const auto command = SetObject(0x2201, 0, data);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 600u);
    // A segment holds at most 255 bytes, which splits 600 into 255 + 255 + 90.
    EXPECT_EQ(SegmentSizes(), (std::vector<uint32_t>{255, 255, 90}));
    const auto segments = m_dcs.CallsOf(kSegmentedWrite);
    ASSERT_EQ(segments.size(), 3u);
    // Bit 0 of the control byte toggles from segment to segment (0, 1, 0) and bit 1 marks the last
    // one. The third segment therefore has 0x02: toggle back at 0, last bit set.
    EXPECT_EQ(segments[0].controlByte, 0x00);
    EXPECT_EQ(segments[1].controlByte, 0x01);
    EXPECT_EQ(segments[2].controlByte, 0x02);
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{600});
    EXPECT_EQ(ReturnBytes(*read, 0), data);
}

TEST_F(GatewayKMXtoBrelTest, DeviceWithoutProgressEndsTheTransferWithAnAbort)
{
    // A read whose segment brings nothing and is not the last; a write the device takes nothing of.
    m_dcs.SetObject(0x2201, 0, Counting(20));
    // The queued answer reports no error, brings no bytes and is not the last. A loop that waited
    // only for the last segment would never end, so the gateway gives up after this one and sends
    // an abort to close the transfer on the device.
    m_dcs.m_segmentAnswers.push_back({0, {}, false});
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{20});
    EXPECT_EQ(ErrorCodeOf(*read), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(m_dcs.CallsOf(kSegmentedRead).size(), 1u);
    EXPECT_EQ(m_dcs.CallsOf(kAbortTransfer).size(), 1u);

    // Both halves expect exactly one abort, so the one from the read has to leave the log first.
    m_dcs.ClearCalls();
    // The device takes 0 bytes of the first segment. 300 bytes would need two segments (255 + 45),
    // but a single one in the log shows that the gateway neither repeats it nor goes on.
    m_dcs.m_segmentAcceptCounts.push_back(0);
    const auto write = SetObject(0x2201, 0, Counting(300));
    EXPECT_EQ(ErrorCodeOf(*write), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(m_dcs.CallsOf(kSegmentedWrite).size(), 1u);
    EXPECT_EQ(m_dcs.CallsOf(kAbortTransfer).size(), 1u);
}

// The disable sequence waits for switch on disabled or fault as long as the stopping parameters
// say (shutdown option 1: 30000 x 1000 / 10000 = 3000 ms, plus the extra wait of 0x30E0:3),
// never less than 5000 ms.
TEST_F(GatewayKMXtoBrelTest, DisableWaitIsTimedFromTheStoppingParameters)
{
    struct SCase
    {
        uint16_t shutdownOption;
        uint16_t extraWait;
        uint64_t limit;
    };
    // With option 1 the stop time is 3000 ms. An extra wait of 1000 gives 4000, which is raised to
    // 5000, and one of 4000 gives 7000. 0xFFFF counts as no extra wait; taken as a number it would
    // add 65535 ms.
    for (const SCase& entry : {SCase{1, 0xFFFF, 5000}, SCase{1, 1000, 5000}, SCase{1, 4000, 7000},
                               SCase{0, 4000, 9000}, SCase{6, 0, 5000}})
    {
        SCOPED_TRACE(entry.extraWait);
        AddDriveObjects(0x0227);
        m_dcs.SetValue<uint16_t>(0x605B, 0, entry.shutdownOption);
        m_dcs.SetValue<uint16_t>(0x30E0, 3, entry.extraWait);
        // The drive never leaves operation enabled.
        m_dcs.m_controlwordEffect = nullptr;
        const uint64_t start = m_clock.NowMilliseconds();
        const auto command = Run(StateMachine::kSetDisableState);
        const uint64_t waited = m_clock.NowMilliseconds() - start;
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
        // Option 0 has no stop time: the extra wait alone counts, 4000 < 5000.
        const uint64_t limit = entry.shutdownOption == 0 ? 5000 : entry.limit;
        // The time-out must come after the limit but within 100 ms of it, so a wait worked out
        // from the wrong terms, such as 7000 instead of 5000, does not pass.
        EXPECT_GT(waited, limit);
        EXPECT_LT(waited, limit + 100);
    }
}

TEST_F(GatewayKMXtoBrelTest, DisableEndsInFaultOrSwitchOnDisabled)
{
    AddDriveObjects(0x0227);
    const auto disabled = Run(StateMachine::kSetDisableState);
    EXPECT_EQ(disabled->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{Key(0x6040, 0), 0}}));

    // A drive that falls into fault on the way is disabled too.
    AddDriveObjects(0x0227);
    // Whatever controlword is written, the statusword becomes 0x0208 with the fault bit set. The
    // wait has to accept this as an end too, or the command would run into its time-out.
    m_dcs.m_controlwordEffect = [](uint16_t, uint16_t& statusword) {
        statusword = 0x0208;
        return true;
    };
    EXPECT_EQ(Run(StateMachine::kSetDisableState)->GetStatus(), CommandStatus::Successful);
}

TEST_F(GatewayKMXtoBrelTest, ZeroDecelerationMeansNoRampAndHugeStopTimesAreCapped)
{
    // The two time calculations are called directly on the base class, as a KMX command would show
    // them only through the length of its wait.
    CGatewayKMXtoBrel& gateway = m_gateway;
    const SDcsRoute route{&m_dcs, D::kHandle, 0};
    AddDriveObjects(0x0227);
    m_dcs.SetValue<uint16_t>(0x605B, 0, 1);
    // The deceleration is the divisor of the stop time, so 0 has to be handled before the
    // division. stopTime starts at 1 to prove that the call really writes the 0.
    m_dcs.SetValue<uint32_t>(0x6085, 0, 0);
    uint32_t stopTime = 1;
    EXPECT_TRUE(gateway.GetStopTime(route, 8, &stopTime, nullptr));
    EXPECT_EQ(stopTime, 0u);
    // 0xFFFFFFFF x 1000 wraps in 32 bits; kept whole it is capped at 60 s.
    m_dcs.SetValue<uint32_t>(0x6085, 0, 1);
    // With a deceleration of 1 the stop time is 4294967295 x 1000 ms, far beyond 32 bits. The
    // product has to be formed in a wider type and limited before it is put into the 32-bit
    // time-out.
    m_dcs.SetValue<uint32_t>(0x30D3, 1, 0xFFFFFFFF);
    uint32_t timeout = 0;
    EXPECT_TRUE(gateway.GetStateTransitionTimeout(route, 0x40, &timeout, nullptr));
    EXPECT_EQ(timeout, CGatewayKMXtoBrel::kStateTimeoutCeiling);
}

TEST_F(GatewayKMXtoBrelTest, ResetSucceedsWhenTheRestartCutsTheAnswerOffAndFailsOnARefusal)
{
    struct SCase
    {
        uint32_t answer;
        bool succeeds;
    };
    // A device that restarts may not get its answer out, so an SDO time-out (0x05040000) or a
    // missing frame counts as success just as 0 does. An explicit refusal, or a port that is not
    // open, means that no reset took place, and its code is passed on.
    for (const SCase& entry : {SCase{0, true}, SCase{0x05040000, true}, SCase{ErrorCode::kV2FrameNotReceived, true},
                               SCase{0x06090030, false}, SCase{ErrorCode::kPortNotOpen, false}})
    {
        SCOPED_TRACE(entry.answer);
        AddDriveObjects(0x0240);
        m_dcs.m_stackName = "ZELTO SERIAL V2";
        m_dcs.m_interfaceName = "USB";
        m_dcs.SetValue<uint16_t>(0x2006, 0, 300);
        m_dcs.Object(0x1F51, 1).writeError = entry.answer;
        m_dcs.ClearCalls();
        const uint64_t start = m_clock.NowMilliseconds();
        const auto command = Run(ErrorHandling::kResetDevice, uint32_t{0});
        EXPECT_EQ(command->GetStatus(), entry.succeeds ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), entry.succeeds ? 0u : entry.answer);
        // 2 to program control under a 2000 ms time-out on both sides, then 2000 ms to settle.
        const auto writes = m_dcs.CallsOf(kWriteObject);
        // The time-out kept in the device at 0x2006 has to be raised before program control is
        // written, so the order of the first two writes matters. More writes may follow, as 0x2006
        // is put back to 300.
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes[0].index, 0x2006);
        EXPECT_EQ(writes[1].index, 0x1F51);
        EXPECT_EQ(writes[1].stackTimeout, 2000u);
        // The settling time and the return of both time-outs, 500 in the stack and 300 in the
        // device, are expected in every case, the refused ones included.
        EXPECT_GE(m_clock.NowMilliseconds() - start, 2000u);
        EXPECT_EQ(m_dcs.m_timeout, 500u);
        EXPECT_EQ(m_dcs.ValueOf(0x2006, 0), 300u);
    }
}

TEST_F(GatewayKMXtoBrelTest, ScanningResetSettles100MsAndBroadcastsResetNode)
{
    AddDriveObjects(0x0240);
    const uint64_t start = m_clock.NowMilliseconds();
    const auto command = Run(Scanning::kResetDevice, uint32_t{1}, uint32_t{0});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // In the log of an NMT call, index is the node and size the service: node 0 addresses all
    // nodes, and 0x81 is reset node. Program control is not used, so no object is written.
    const auto nmt = m_dcs.CallsOf(kSendNmtService);
    ASSERT_EQ(nmt.size(), 1u);
    EXPECT_EQ(nmt[0].index, 0u);
    EXPECT_EQ(nmt[0].size, 0x81u);
    EXPECT_TRUE(m_dcs.CallsOf(kWriteObject).empty());
    // The bounds tell the 100 ms of this command from the 2000 ms that the reset of ErrorHandling
    // waits.
    EXPECT_LT(m_clock.NowMilliseconds() - start, 200u);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 100u);
}

TEST_F(GatewayKMXtoBrelTest, RebootWaitSendsNmtOnlyOnCanOpenAndNeverOnEtherCat)
{
    // Silence: the wait gives up after 8000 ms.
    m_dcs.m_stackName = "ZELTO SERIAL V2";
    const uint64_t start = m_clock.NowMilliseconds();
    const auto serial = Run(Scanning::kWaitForReboot);
    EXPECT_EQ(serial->GetStatus(), CommandStatus::Failed);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 8000u);
    EXPECT_LT(m_clock.NowMilliseconds() - start, 8200u);
    EXPECT_TRUE(m_dcs.CallsOf(kSendNmtService).empty());

    m_dcs.ClearCalls();
    m_dcs.m_stackName = "EtherCAT-CoE";
    // EtherCAT is refused at once, before the device is asked for anything, so nothing is waited
    // for either.
    const auto etherCat = Run(Scanning::kWaitForReboot);
    EXPECT_EQ(ErrorCodeOf(*etherCat), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_dcs.Calls().empty());

    m_dcs.m_stackName = "CANopen";
    m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
    // Reading the error register shows whether the device is back. 0x05040000 is a time-out, so it
    // looks silent until the intercept clears the error.
    m_dcs.Object(0x1001, 0).readError = 0x05040000;
    auto command = MakeKmxCommand(Scanning::kWaitForReboot);
    // The NMT service is sent to the node id of the command, which is why the command is built by
    // hand here and given node 5.
    SetNodeId(*command, 5);
    m_dcs.m_intercept = [&](CCommandRoot& dcsCommand) {
        // The device comes back after its third NMT burst.
        if (dcsCommand.GetCommandId() == kReadObject && m_dcs.CallsOf(kSendNmtService).size() >= 30)
        {
            m_dcs.Object(0x1001, 0).readError = 0;
        }
        return false;
    };
    RunCommand(*command);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    const auto nmt = m_dcs.CallsOf(kSendNmtService);
    ASSERT_EQ(nmt.size(), 30u);
    EXPECT_EQ(nmt[0].index, 5u);
    EXPECT_EQ(nmt[0].size, 0x80u);
}

TEST_F(GatewayKMXtoBrelTest, CanTransferRateCodeDependsOnTheProbeBelow125000)
{
    struct SCase
    {
        uint32_t rate;
        bool acceptsSeven;
        uint32_t code;
        size_t writes;
    };
    // Below 125000 the code depends on whether the device takes 7, so a probe comes first and its
    // writes bring the total to three. 20000 becomes 7 if the probe is accepted and 6 if not.
    // 500000 has the same code on every device and needs one write.
    for (const SCase& entry : {SCase{20000, true, 7, 3}, SCase{20000, false, 6, 3}, SCase{50000, false, 5, 3},
                               SCase{500000, false, 2, 1}})
    {
        SCOPED_TRACE(entry.rate);
        m_dcs.m_stackName = "CANopen";
        m_dcs.SetValue<uint16_t>(0x2001, 0, 3);
        m_dcs.Object(0x2001, 0).writeError = entry.acceptsSeven ? 0 : 0x06090030;
        // The write error applies only to the values listed here. An older device thus refuses 7
        // but still takes the final code 5 or 6.
        m_dcs.Object(0x2001, 0).refusedValues = {7};
        m_dcs.ClearCalls();
        const auto command = Run(Scanning::kWriteTransferRate, entry.rate);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        const auto writes = m_dcs.Writes();
        ASSERT_EQ(writes.size(), entry.writes);
        EXPECT_EQ(writes.back(), std::make_pair(Key(0x2001, 0), entry.code));
    }
    // A rate without a code is refused rather than written as 1 Mbit/s.
    const auto bad = Run(Scanning::kWriteTransferRate, uint32_t{12345});
    EXPECT_EQ(ErrorCodeOf(*bad), ErrorCode::kBadParameter);
}

TEST_F(GatewayKMXtoBrelTest, TransferRateReadDecodesTheCodeOfItsInterface)
{
    struct SCase
    {
        const char* stack;
        const char* interfaceName;
        uint16_t object;
        uint16_t code;
        bool acceptsSeven;
        uint32_t rate;
    };
    // Code 6 alone is ambiguous: it is 50000 on a device that takes 7 and 20000 on one that does
    // not, so reading the rate needs the probe as well. The serial stack over RS232 keeps its code
    // in 0x2002 with a table of its own, where 3 is 38400.
    for (const SCase& entry : {SCase{"CANopen", "IXXAT", 0x2001, 2, false, 500000},
                               SCase{"CANopen", "IXXAT", 0x2001, 6, true, 50000},
                               SCase{"CANopen", "IXXAT", 0x2001, 6, false, 20000},
                               SCase{"ZELTO SERIAL V2", "RS232", 0x2002, 3, false, 38400},
                               SCase{"ZELTO SERIAL V2", "RS232", 0x2002, 9, false, 115200}})
    {
        SCOPED_TRACE(entry.rate);
        m_dcs.m_stackName = entry.stack;
        m_dcs.m_interfaceName = entry.interfaceName;
        m_dcs.SetValue<uint16_t>(entry.object, 0, entry.code);
        m_dcs.Object(0x2001, 0).writeError = entry.acceptsSeven ? 0 : 0x06090030;
        m_dcs.Object(0x2001, 0).refusedValues = {7};
        const auto command = Run(Scanning::kReadTransferRate);
        EXPECT_EQ(Return<uint32_t>(*command, 0), entry.rate);
        // The probe puts the code back.
        EXPECT_EQ(m_dcs.ValueOf(entry.object, 0), entry.code);
    }
    m_dcs.m_stackName = "ZELTO SERIAL V2";
    m_dcs.m_interfaceName = "USB";
    // USB has no transfer rate to decode. The command fails, but without an error code, so the
    // status is the only sign.
    const auto usb = Run(Scanning::kReadTransferRate);
    EXPECT_EQ(usb->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*usb), 0u);
}

TEST_F(GatewayKMXtoBrelTest, RestoreOverRs232RaisesOnlyTheStackTimeout)
{
    AddDriveObjects(0x0240);
    m_dcs.SetValue<uint32_t>(0x1011, 1, 0);
    // Both time-out objects exist in the device, so leaving them unwritten is the gateway's
    // decision and not caused by a missing object.
    m_dcs.SetValue<uint16_t>(0x2005, 0, 300);
    m_dcs.SetValue<uint16_t>(0x2006, 0, 300);
    m_dcs.m_interfaceName = "RS232";
    const auto command = Run(CanOpen::kRestore);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    for (const D::SCall& call : m_dcs.CallsOf(kWriteObject))
    {
        EXPECT_NE(call.index, 0x2005);
        EXPECT_NE(call.index, 0x2006);
        if (call.index == 0x1011)
        {
            EXPECT_EQ(call.stackTimeout, 5000u);
        }
    }
    // The loop would also pass if nothing had been written at all. The value found in 0x1011:1
    // proves that the restore reached the device.
    EXPECT_EQ(m_dcs.ValueOf(0x1011, 1), 0x64616F6Cu);
    // The 5000 ms hold only for the restore itself; afterwards the stack is back at its 500 ms.
    EXPECT_EQ(m_dcs.m_timeout, 500u);
}
}
