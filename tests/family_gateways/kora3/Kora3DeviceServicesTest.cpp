// The Kora3 state changes, persistence, reset and reboot wait through the drive gateway's
// commands on the scripted DCS layer, timed on the replaceable clock.
#include "core/command/KmxCommandIds.h"
#include "core/command/ParameterSet.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora3/GatewayDriveToKora3.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

using namespace Kora3Test;
using D = CScriptedKora3Dcs;
namespace Ids = KmxCommandId;

namespace
{
// Writes() lists pairs of object key and value, so the expected lists below name the controlword
// by this key.
constexpr uint32_t kControlword = Key(0x6040, 0);

// Puts every test on a manual clock of its own, so that waits of several seconds take no real time
// and elapsed times can be compared with tight limits. GoogleTest builds a new fixture for each
// test, so no time carries over from one to the next.
class Kora3DeviceServicesTest : public CKora3ScriptedTest<CGatewayDriveToKora3>
{
protected:
    Kora3DeviceServicesTest() { CDvxClock::Replace(&m_clock); }
    // This body runs before m_clock is destroyed, so CDvxClock does not keep a pointer to a clock
    // that is gone.
    ~Kora3DeviceServicesTest() override { CDvxClock::Replace(nullptr); }

    // The command with a device-layer set holding "StationId" 0x10.
    std::unique_ptr<CCommandRoot> WithStationId(uint32_t commandId)
    {
        auto command = MakeKmxCommand(commandId);
        CLayerParameterStack stack;
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(Layer::Device);
        const uint16_t stationId = 0x10;
        set->AddEntry("StationId", &stationId, sizeof(stationId));
        set->SetValue("StationId", &stationId, sizeof(stationId));
        // Ownership of the set passes to the stack here, so its layer and its entry have to be
        // filled in beforehand.
        stack.AddLayerParameterSet(std::move(set));
        command->SetLayerParameterStack(stack);
        return command;
    }

    CDvxManualClock m_clock;
};
}

TEST_F(Kora3DeviceServicesTest, SetEnableStateFromSwitchOnDisabledRunsBothTransitions)
{
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0240);
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    // Makes the statusword follow each controlword write. Without it the statusword would stay at
    // 0x0240 and the wait after the first write would end in a time-out, as in
    // StateThatNeverComesEndsWithTimeout.
    m_dcs.m_controlwordEffect = FollowControlword;
    auto command = Run(Ids::StateMachine::kSetEnableState);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{kControlword, 0x0006},
                                                                          {kControlword, 0x000F}}));
    // Statusword reads: the state, after 0x0006 (Ready to Switch On), after 0x000F (enabled).
    EXPECT_EQ(m_dcs.Reads().size(), 3U);
}

// The state found decides between three outcomes: already there, which succeeds without a write;
// reachable, which succeeds with one controlword write; and not allowed, which fails without a
// write. For example, 0x0233 decodes to 0x23, where a quick stop has nothing to do, while 0x0237
// decodes to 0x27 and needs 0x0002.
TEST_F(Kora3DeviceServicesTest, StateChangesByTheStateFound)
{
    struct SCase
    {
        const char* name;
        uint32_t commandId;
        uint16_t statusword;
        bool succeeds;
        std::vector<std::pair<uint32_t, uint32_t>> writes;
    };
    const SCase cases[] = {
        {"enable when enabled", Ids::StateMachine::kSetEnableState, 0x0237, true, {}},
        {"enable in fault", Ids::StateMachine::kSetEnableState, 0x0208, false, {}},
        {"quick stop when enabled", Ids::StateMachine::kSetQuickStopState, 0x0237, true, {{kControlword, 0x0002}}},
        {"quick stop when switched on", Ids::StateMachine::kSetQuickStopState, 0x0233, true, {}},
        {"disable when enabled", Ids::StateMachine::kSetDisableState, 0x0237, true, {{kControlword, 0x0000}}},
        {"disable in fault", Ids::StateMachine::kSetDisableState, 0x0208, true, {}},
        {"disable when not ready", Ids::StateMachine::kSetDisableState, 0x0200, false, {}},
        {"safe state when enabled", Ids::ErrorHandling::kGotoSafeState, 0x0237, true, {{kControlword, 0x0000}}},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x6041, 0, testCase.statusword);
        // Statusword and controlword are set anew for each row, because the previous row's write
        // has changed them.
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.m_controlwordEffect = FollowControlword;
        auto command = Run(testCase.commandId);
        EXPECT_EQ(command->GetStatus(), testCase.succeeds ? CommandStatus::Successful : CommandStatus::Failed);
        // Holds for the failing rows too: a state change refused because of the state found sets
        // the status to failed but leaves no error code.
        EXPECT_EQ(ErrorCodeOf(*command), 0U);
        EXPECT_EQ(m_dcs.Writes(), testCase.writes);
    }
}

TEST_F(Kora3DeviceServicesTest, StateThatNeverComesEndsWithTimeout)
{
    // The statusword does not follow the controlword in this test, so the state after the first
    // write never arrives. Each exchange moves the clock on by 100 ms, which is what brings the
    // wait to its end.
    m_dcs.m_clock = &m_clock;
    m_dcs.m_millisecondsPerCommand = 100;
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0240);
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    const uint64_t start = CDvxClock::NowMilliseconds();
    auto command = Run(Ids::StateMachine::kSetEnableState);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
    EXPECT_GE(CDvxClock::NowMilliseconds() - start, 5000U);
    // The upper limit leaves room for a few 100 ms exchanges around the five-second wait. It also
    // shows that the command gives up after the first transition: a second wait would bring the
    // total to about 10 seconds.
    EXPECT_LT(CDvxClock::NowMilliseconds() - start, 5400U);
}

TEST_F(Kora3DeviceServicesTest, DeviceErrorsAreCountedReadAndCleared)
{
    m_dcs.SetValue<uint8_t>(0x2F03, 0, 2);
    // Subindex 0 holds 4 while the error count in 0x2F03 is 2, so the test can tell which of the
    // two objects a command has read.
    m_dcs.SetValue<uint8_t>(0x2F04, 0, 4);
    m_dcs.SetValue<uint32_t>(0x2F04, 1, 0x7320);
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    auto count = Run(Ids::ErrorHandling::kGetNbOfDeviceErrors);
    EXPECT_EQ(Return<uint8_t>(*count, 0), 2U);
    auto newest = Run(Ids::ErrorHandling::kGetDeviceErrorCode, uint8_t{1});
    EXPECT_EQ(Return<uint32_t>(*newest, 0), 0x7320U);
    m_dcs.ClearCalls();
    // Position 0 is not an error entry: the command reads subindex 0 alone and hands back its
    // value, here 4.
    auto entries = Run(Ids::ErrorHandling::kGetDeviceErrorCode, uint8_t{0});
    EXPECT_EQ(m_dcs.Reads(), (std::vector<uint32_t>{Key(0x2F04, 0)}));
    EXPECT_EQ(Return<uint32_t>(*entries, 0), 4U);
    m_dcs.ClearCalls();
    auto clear = Run(Ids::StateMachine::kClearFault);
    // Clearing the fault takes two writes in this order, the controlword first and then 0 to the
    // error count. The command kClearDeviceErrors below writes only the controlword.
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{kControlword, 0x0080},
                                                                          {Key(0x2F03, 0), 0}}));
    m_dcs.ClearCalls();
    Run(Ids::ErrorHandling::kClearDeviceErrors);
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{kControlword, 0x0080}}));
}

TEST_F(Kora3DeviceServicesTest, StoreAndRestoresRaiseTheTimeoutsAndPutThemBack)
{
    struct SCase
    {
        uint32_t commandId;
        uint16_t index;
        uint8_t subIndex;
        uint32_t signature;
        // 0x2006 after the command (500 before it).
        uint32_t usbTimeoutAfter;
    };
    // Each row writes its signature to its own object. They differ in what happens to 0x2006:
    // store and restore put the earlier 500 back, while after a factory restore the raised 5000
    // stays.
    const SCase cases[] = {
        {Ids::CanOpen::kStore, 0x2F10, 1, 0x65766173, 500},
        {Ids::CanOpen::kRestore, 0x2F11, 1, 0x64616F6C, 500},
        {Ids::CanOpen::kRestoreFactory, 0x2F11, 4, 0x64616F6C, 5000},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.commandId);
        m_dcs.ClearCalls();
        m_dcs.m_interfaceName = "USB";
        // Set again for each row, so that a value left raised by one row cannot pass for the
        // result of the next.
        m_dcs.SetValue<uint16_t>(0x2006, 0, 500);
        // The object starts at 1, so finding the signature there afterwards proves that the
        // command wrote it.
        m_dcs.SetValue<uint32_t>(testCase.index, testCase.subIndex, 1);
        auto command = Run(testCase.commandId);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.ValueOf(testCase.index, testCase.subIndex), testCase.signature);
        for (const D::SCall& call : m_dcs.CallsOf(D::kWriteObject))
        {
            // Only the write of the signature has to run under the raised time-out; writes to
            // 0x2006 are in the same journal and are passed over.
            if (call.index == testCase.index)
            {
                EXPECT_EQ(call.stackTimeout, 5000U);
            }
        }
        EXPECT_EQ(m_dcs.m_timeout, 500U) << "the protocol-stack time-out is put back";
        EXPECT_EQ(m_dcs.ValueOf(0x2006, 0), testCase.usbTimeoutAfter);
    }
}

TEST_F(Kora3DeviceServicesTest, UnreadableSettingsAreNeitherRaisedNorPutBackAsZero)
{
    // 0x2006 that cannot be read is not written at all.
    m_dcs.m_interfaceName = "USB";
    m_dcs.SetValue<uint16_t>(0x2006, 0, 500);
    // A failed read gives no value to put back later. If the command went on regardless, it could
    // leave 0x2006 at 0, so the signature must be the only write and the 500 must survive.
    m_dcs.Object(0x2006, 0).readError = 0x06020000;
    m_dcs.SetValue<uint32_t>(0x2F11, 1, 1);
    auto restore = Run(Ids::CanOpen::kRestore);
    EXPECT_EQ(restore->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.ValueOf(0x2006, 0), 500U);
    EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{Key(0x2F11, 1), 0x64616F6C}}));
    // Stack settings that cannot be read fail the command before its write.
    m_dcs.ClearCalls();
    // Unlike an unreadable 0x2006, which is merely left alone, unreadable stack settings stop the
    // command: nothing may be written when the time-out could not be restored afterwards.
    m_dcs.m_settingsReadable = false;
    auto store = Run(Ids::CanOpen::kStore);
    EXPECT_EQ(store->GetStatus(), CommandStatus::Failed);
    EXPECT_TRUE(m_dcs.Writes().empty());
}

TEST_F(Kora3DeviceServicesTest, ResetOutcomesByTheWritesAnswerAndTheRebootWait)
{
    struct SCase
    {
        const char* stack;
        uint32_t writeError;
        bool waitForReboot;
        // The error of every 0x1001 read while the device is awaited (0: it answers).
        uint32_t rebootReadError;
        // 0: the reset succeeds.
        uint32_t expectedError;
        // Whether the reset is followed by one kChangeEsmState command.
        bool changesEsmState;
    };
    // A missing answer to the reset write counts as success when the error is the frame error of
    // the stack in use, since a device that resets may not answer any more. Another error, such as
    // 0x06010002, is passed on. When the reboot is awaited, the wait decides the result: in the
    // last row the write's frame error is forgiven and the read error 0x06020000 is reported.
    const SCase cases[] = {
        {"ZELTO SERIAL V2", 0, false, 0, 0, false},
        {"ZELTO SERIAL V2", ErrorCode::kV2FrameNotReceived, false, 0, 0, false},
        {"EtherCAT-CoE", ErrorCode::kEtherCatFrameNotReceived, false, 0, 0, true},
        {"ZELTO SERIAL V2", 0x06010002, false, 0, 0x06010002, false},
        {"etherCAT-CoE", 0, false, 0, 0, false},
        {"ZELTO SERIAL V2", ErrorCode::kV2FrameNotReceived, true, 0, 0, false},
        // A device that never comes back has not been reset.
        {"ZELTO SERIAL V2", 0, true, ErrorCode::kV2FrameNotReceived, ErrorCode::kV2FrameNotReceived, false},
        {"ZELTO SERIAL V2", ErrorCode::kV2FrameNotReceived, true, 0x06020000, 0x06020000, false},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.stack);
        SCOPED_TRACE(testCase.writeError);
        SCOPED_TRACE(testCase.rebootReadError);
        // Clears the journal so that calls[0] below is the first command of this row.
        m_dcs.ClearCalls();
        m_dcs.m_stackName = testCase.stack;
        m_dcs.SetValue<uint32_t>(0x2F00, 0, 0);
        m_dcs.Object(0x2F00, 0).writeError = testCase.writeError;
        m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
        m_dcs.Object(0x1001, 0).readError = testCase.rebootReadError;
        const uint64_t start = CDvxClock::NowMilliseconds();
        auto command = Run(Ids::ErrorHandling::kResetDevice, uint32_t{testCase.waitForReboot ? 1u : 0u});
        const uint64_t elapsed = CDvxClock::NowMilliseconds() - start;
        EXPECT_EQ(command->GetStatus(), testCase.expectedError == 0 ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), testCase.expectedError);
        const auto calls = m_dcs.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].commandId, D::kWriteObject);
        // The reset write runs under a short stack time-out of 100 ms, so a device that falls
        // silent does not hold up the command. The earlier 500 has to be back at the end, also in
        // the rows that fail.
        EXPECT_EQ(calls[0].stackTimeout, 100U);
        const auto esm = m_dcs.CallsOf(D::kChangeEsmState);
        // Stops the test on a wrong number, because esm[0] is read below.
        ASSERT_EQ(esm.size(), testCase.changesEsmState ? 1U : 0U);
        if (testCase.changesEsmState)
        {
            EXPECT_EQ(esm[0].size, 2U);
            // The state change comes only after the 100 ms pause that follows the reset write, not
            // straight after the write.
            EXPECT_EQ(esm[0].atMilliseconds - start, 100U);
        }
        // The reboot is awaited for 8 s at most, and only when asked.
        const bool awaitedInVain = testCase.waitForReboot && testCase.rebootReadError != 0;
        // The limits add up from the 100 ms pause and the wait: 100 + 8000 = 8100 ms when the
        // device never answers, otherwise only the pause. The upper limits leave a little room for
        // polling.
        EXPECT_GE(elapsed, awaitedInVain ? 8100U : 100U);
        EXPECT_LE(elapsed, awaitedInVain ? 8200U : 110U);
        EXPECT_EQ(m_dcs.m_timeout, 500U);
    }
}

TEST_F(Kora3DeviceServicesTest, RebootWaitGivesUpAfterEightSecondsAndGivesStationIdBack)
{
    m_dcs.m_stackName = "EtherCAT-CoE";
    // Returning true means the command has been answered here; false leaves it to the scripted
    // layer. Only register reads are made to fail, so register writes still get their normal
    // answer.
    m_dcs.m_intercept = [](CCommandRoot& command, const D::SCall& call) {
        if (call.commandId != D::kReadRegister)
        {
            return false;
        }
        // The slave does not answer while it reboots.
        CErrorInfo errorInfo;
        errorInfo.SetError(ErrorCode::kEtherCatFrameNotReceived);
        command.SetResult(0, &errorInfo);
        return true;
    };
    const uint64_t start = CDvxClock::NowMilliseconds();
    auto command = WithStationId(Ids::ErrorHandling::kWaitForReboot);
    RunCommand(*command);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kEtherCatFrameNotReceived);
    const uint64_t elapsed = CDvxClock::NowMilliseconds() - start;
    // The wait has to use its full eight seconds, and may overrun them by no more than 20 ms.
    EXPECT_GE(elapsed, 8000U);
    EXPECT_LE(elapsed, 8020U);
    // The command carries "StationId", but the wait has to leave it out of its register reads
    // while keeping it in its register writes. The check covers each read in the journal, so the
    // entry must not come back between polls.
    for (const D::SCall& call : m_dcs.CallsOf(D::kReadRegister))
    {
        EXPECT_FALSE(call.hasStationId);
    }
    for (const D::SCall& call : m_dcs.CallsOf(D::kWriteRegister))
    {
        EXPECT_TRUE(call.hasStationId) << "the register write keeps its station address";
    }
    // The next command's register read carries "StationId" again.
    m_dcs.m_intercept = nullptr;
    m_dcs.ClearCalls();
    // The register holds 0x0010 with the low byte first, the same station address that
    // WithStationId puts into the command.
    m_dcs.m_registers[0x0010] = {0x10, 0x00};
    auto station = WithStationId(Ids::Scanning::kReadStationId);
    RunCommand(*station);
    // Exactly one read is expected, and the line below indexes it, so any other number ends the
    // test here.
    ASSERT_EQ(m_dcs.CallsOf(D::kReadRegister).size(), 1U);
    EXPECT_TRUE(m_dcs.CallsOf(D::kReadRegister)[0].hasStationId);
}
