// The state machine, device error and operation mode commands of the Kora4 drive gateway: on
// the simulated drive (state changes, a device fault read and cleared, reset and reboot wait) and
// on a scripted device command set layer (statusword decoding, failure paths, time-outs on the
// replaceable clock, the diagnosis history).
#include "core/command/KmxCommandIds.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/platform/DvxClock.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using KmxCommandId::StateMachine::kGetFaultState;
using KmxCommandId::StateMachine::kClearFault;
using KmxCommandId::StateMachine::kGetDisableState;
using KmxCommandId::StateMachine::kSetDisableState;
using KmxCommandId::StateMachine::kGetEnableState;
using KmxCommandId::StateMachine::kSetEnableState;
using KmxCommandId::StateMachine::kGetQuickStopState;
using KmxCommandId::StateMachine::kSetQuickStopState;
using KmxCommandId::ErrorHandling::kResetDevice;
using KmxCommandId::ErrorHandling::kWaitForReboot;
using KmxCommandId::ErrorHandling::kGetNbOfDeviceErrors;
using KmxCommandId::ErrorHandling::kGetDeviceErrorCode;
using KmxCommandId::ErrorHandling::kGotoSafeState;
using KmxCommandId::OperationMode::kSetOperationMode;
using KmxCommandId::OperationMode::kGetOperationMode;
// The reboot wait is also served under this id through CCommand_KMX_Scanning, next to
// kWaitForReboot of the error handling commands; the reset test runs both.
constexpr uint32_t kScanningWaitForReboot = 0xD0025;
// The manual clock starts away from zero, so tests have to measure elapsed time as a difference
// from this value or from a reading taken just before the step.
constexpr uint64_t kClockStart = 50000;

constexpr uint16_t kDeviceError = 0x3210;

// The code starts at 0, and the tests read 0 as "no error", also for commands that fail without
// giving a reason.
uint32_t CommandErrorCode(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

// Reads return parameter 0 with exactly sizeof(TValue) bytes, so the caller picks the type by the
// command: uint32_t for a Bool state, uint8_t for the error count, int8_t for the operation mode.
// The value is zeroed first because the result of the read is not checked here.
template <class TValue>
TValue ReturnOf(const CCommandRoot& command)
{
    TValue value{};
    command.GetReturnParameterData(0, &value, sizeof(value));
    return value;
}
}

// --- On the simulated drive.

class GatewayDriveToKora4StateMachineSimulatorTest : public CKora4SimulatorFixture
{
protected:
    // The simulator fixture is set up first and the clock is replaced afterwards; TearDown undoes
    // the two in reverse.
    void SetUp() override
    {
        CKora4SimulatorFixture::SetUp();
        CDvxClock::Replace(&m_clock);
    }
    void TearDown() override
    {
        // The replacement clock is a member of this fixture, so it has to be taken out before the
        // object goes away, or the process-wide clock would be left pointing at a destroyed one.
        CDvxClock::Replace(nullptr);
        CKora4SimulatorFixture::TearDown();
    }

    // Runs a state-machine command and answers its Bool return (or the result for a setter).
    bool State(uint32_t commandId)
    {
        CCommand_KMX_StateMachine command(commandId);
        const int result = Run(m_gateway, command);
        // Success is checked apart from the answer, because a getter that answers "no" has still
        // run successfully. Commands that are expected to fail therefore go through Run directly
        // instead of through this helper.
        EXPECT_EQ(command.GetStatus(), CommandStatus::Successful)
            << std::hex << commandId << " error " << CommandErrorCode(command);
        // The number of return parameters tells getters from setters: a getter answers with its
        // 4-byte Bool, while a setter has no return value and answers with the result of Run.
        return command.GetReturnParameterCount() != 0 ? ReturnOf<uint32_t>(command) != 0 : result != 0;
    }

    CDvxManualClock m_clock{kClockStart};
    CGatewayDriveToKora4 m_gateway;
};

// The steps build on each other: each one starts from the state in which the previous one left the
// drive, so their order cannot be changed freely.
TEST_F(GatewayDriveToKora4StateMachineSimulatorTest, TheDriveIsEnabledQuickStoppedAndDisabled)
{
    EXPECT_TRUE(State(kGetDisableState));
    EXPECT_FALSE(State(kGetEnableState));

    EXPECT_TRUE(State(kSetEnableState));
    EXPECT_TRUE(State(kGetEnableState));
    // The mask drops bit 4 (voltage enabled) and the bits above 6, which do not take part in the
    // state. For example, 0x0237 & 0x6F gives 0x27, operation enabled.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6041, 0) & 0x6F, 0x27);

    EXPECT_TRUE(State(kSetQuickStopState));
    EXPECT_TRUE(State(kGetQuickStopState));
    EXPECT_FALSE(State(kGetEnableState));

    EXPECT_TRUE(State(kSetEnableState)) << "from quick stop straight back to operation enabled";
    EXPECT_TRUE(State(kGetEnableState));

    EXPECT_TRUE(State(kSetDisableState));
    EXPECT_TRUE(State(kGetDisableState));
    // This id belongs to the error handling commands, so it cannot go through State, which builds
    // a CCommand_KMX_StateMachine.
    CCommand_KMX_ErrorHandling safeState(kGotoSafeState);
    EXPECT_TRUE(Run(m_gateway, safeState)) << "already disabled";
    EXPECT_FALSE(State(kGetFaultState));

    // The drive follows at once, so no wait came near its time-out (5 s at the least); the serial
    // line's own waits move the clock a little when the machine is busy.
    EXPECT_LT(m_clock.NowMilliseconds() - kClockStart, 2500u);
}

TEST_F(GatewayDriveToKora4StateMachineSimulatorTest, TheOperationModeIsWrittenAndRead)
{
    const struct
    {
        int8_t mode;
        // The value expected both in object 0x6060 and from the get command. Positive modes pass
        // unchanged, while the negative ones are translated on writing: -1 is stored as 8 and -3
        // as 10. The translation is not reversed on reading, so a caller that set -1 gets 8 back.
        int8_t shown;
    } cases[] = {{6, 6}, {-1, 8}, {-3, 10}, {1, 1}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(int(test.mode));
        CCommand_KMX_OperationMode set(kSetOperationMode);
        set.SetParameterData(0, &test.mode, sizeof(test.mode));
        ASSERT_TRUE(Run(m_gateway, set)) << std::hex << CommandErrorCode(set);
        EXPECT_EQ(ReadDeviceValue<int8_t>(0x6060, 0), test.shown);
        CCommand_KMX_OperationMode get(kGetOperationMode);
        ASSERT_TRUE(Run(m_gateway, get));
        EXPECT_EQ(ReturnOf<int8_t>(get), test.shown);
    }
}

TEST_F(GatewayDriveToKora4StateMachineSimulatorTest, ResetDeviceWaitsForTheRebootOnTheReplaceableClock)
{
    // The drive is enabled first, so that finding it disabled afterwards shows that the reset took
    // effect.
    ASSERT_TRUE(State(kSetEnableState));
    CCommand_KMX_ErrorHandling reset(kResetDevice);
    const uint32_t waitForReboot = 1;
    reset.SetParameterData(0, &waitForReboot, sizeof(waitForReboot));
    // The reference is taken here and not from kClockStart, since the waits of the enabling step
    // may already have moved the clock.
    const uint64_t before = m_clock.NowMilliseconds();
    ASSERT_TRUE(Run(m_gateway, reset)) << std::hex << CommandErrorCode(reset);
    // The pause after the reset runs on the replaceable clock: no real 2 s pass.
    EXPECT_GE(m_clock.NowMilliseconds() - before, 2000u);
    EXPECT_TRUE(State(kGetDisableState)) << "the drive starts again switch on disabled";

    // The drive is back by now, so both forms of the wait have to succeed on a device that already
    // answers.
    CCommand_KMX_ErrorHandling wait(kWaitForReboot);
    EXPECT_TRUE(Run(m_gateway, wait));
    CCommand_KMX_Scanning scanningWait(kScanningWaitForReboot);
    EXPECT_TRUE(Run(m_gateway, scanningWait));
    EXPECT_EQ(scanningWait.GetStatus(), CommandStatus::Successful);
}

// The device raises an error before it answers the first request.
class GatewayDriveToKora4DeviceFaultTest : public GatewayDriveToKora4StateMachineSimulatorTest
{
protected:
    std::vector<std::string> ExtraSimulatorArguments() const override
    {
        // The code after the last colon has to stay equal to kDeviceError, which the test compares
        // with what the gateway reads back.
        return {"--fault:device-error@1:0x3210"};
    }
};

TEST_F(GatewayDriveToKora4DeviceFaultTest, ADeviceFaultIsReadAndCleared)
{
    EXPECT_TRUE(State(kGetFaultState));
    EXPECT_FALSE(State(kGetDisableState));

    CCommand_KMX_ErrorHandling count(kGetNbOfDeviceErrors);
    ASSERT_TRUE(Run(m_gateway, count));
    EXPECT_EQ(ReturnOf<uint8_t>(count), 1);
    CCommand_KMX_ErrorHandling code(kGetDeviceErrorCode);
    // Error positions count from 1, not from 0.
    const uint8_t first = 1;
    code.SetParameterData(0, &first, sizeof(first));
    ASSERT_TRUE(Run(m_gateway, code));
    // Only the low 16 bits, which hold the device error code, are compared; the upper half is left
    // open.
    EXPECT_EQ(ReturnOf<uint32_t>(code) & 0xFFFF, kDeviceError);

    // A drive in fault cannot be enabled; nothing is written.
    CCommand_KMX_StateMachine enable(kSetEnableState);
    EXPECT_FALSE(Run(m_gateway, enable));
    EXPECT_EQ(CommandErrorCode(enable), 0x1000000Au);

    EXPECT_TRUE(State(kClearFault));
    EXPECT_FALSE(State(kGetFaultState));
    EXPECT_TRUE(State(kGetDisableState));
    // The same command object runs a second time, so the 0 has to replace the 1 that it returned
    // before the fault was cleared.
    ASSERT_TRUE(Run(m_gateway, count));
    EXPECT_EQ(ReturnOf<uint8_t>(count), 0) << "the error history is empty";

    EXPECT_TRUE(State(kSetEnableState));
    EXPECT_TRUE(State(kGetEnableState));
}

// --- On a scripted device command set layer.

class GatewayDriveToKora4StateMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        // 0x0270 is switch on disabled (0x0270 & 0x4F = 0x40), the start state of the tests that
        // set no statusword of their own.
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0270);
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // The gateway is attached only for the duration of the call, so a command can be run
    // repeatedly and keeps no pointer to it afterwards. Status, error code and return values stay
    // in the command for the test to inspect.
    int Run(CCommandRoot& command)
    {
        command.SetGateway(&m_gateway);
        const int result = command.Execute(&m_dcs, CScriptedKora4Dcs::kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }

    // Lists the values written to object 0x6040 in the order of the calls since the last
    // ClearCalls. An empty list proves that a command left the drive alone.
    std::vector<uint16_t> ControlwordsWritten() const
    {
        std::vector<uint16_t> values;
        for (const auto& call : m_dcs.WritesTo(0x6040, 0))
        {
            uint16_t value = 0;
            // At most two bytes are copied, so a longer write cannot overrun the value and a
            // shorter one leaves the remaining byte zero.
            std::memcpy(&value, call.data.data(), std::min<size_t>(2, call.data.size()));
            values.push_back(value);
        }
        return values;
    }

    // Makes the scripted drive obey: a controlword found in the table sets the matching statusword
    // at once, for example 0x0006 gives 0x0231, ready to switch on. Any other controlword leaves
    // the statusword as it is. Tests that need a drive which does not react simply do not call
    // this.
    void FollowControlword()
    {
        m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword) {
            const struct
            {
                uint16_t controlword;
                uint16_t statusword;
            } table[] = {{0x0000, 0x0270}, {0x0006, 0x0231}, {0x000F, 0x0237}, {0x0002, 0x0217}};
            for (const auto& row : table)
            {
                if (row.controlword == controlword)
                {
                    statusword = row.statusword;
                    return true;
                }
            }
            return false;
        };
    }

    CDvxManualClock m_clock{kClockStart};
    CScriptedKora4Dcs m_dcs;
    CGatewayDriveToKora4 m_gateway;
};

TEST_F(GatewayDriveToKora4StateMachineTest, StatuswordsDecodeToTheirStates)
{
    // At most one query answers true per statusword, and switched on (0x0233) answers false to all
    // four. The rows carry bits that must not disturb the decoding: 0x0260 has bit 5 set, yet
    // 0x0260 & 0x4F is 0x40, so it is still switch on disabled.
    const struct
    {
        uint16_t statusword;
        bool fault;
        bool disabled;
        bool enabled;
        bool quickStop;
    } cases[] = {
        {0x0218, true, false, false, false},  // fault with voltage enabled
        {0x0260, false, true, false, false},  // switch on disabled with bit 5 set
        {0x0237, false, false, true, false},  // operation enabled
        {0x0217, false, false, false, true},  // quick stop active
        {0x0233, false, false, false, false}, // switched on
    };
    // The order has to match that of the expected array below, because both are indexed by the
    // same position.
    const uint32_t ids[] = {kGetFaultState, kGetDisableState, kGetEnableState, kGetQuickStopState};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << test.statusword);
        m_dcs.SetValue<uint16_t>(0x6041, 0, test.statusword);
        const bool expected[] = {test.fault, test.disabled, test.enabled, test.quickStop};
        for (size_t position = 0; position < 4; ++position)
        {
            CCommand_KMX_StateMachine command(ids[position]);
            ASSERT_TRUE(Run(command));
            EXPECT_EQ(ReturnOf<uint32_t>(command), expected[position] ? 1u : 0u) << std::hex << ids[position];
        }
    }
    // A statusword that cannot be read fails the query with the read's error.
    m_dcs.Object(0x6041, 0).readError = 0x06020000;
    CCommand_KMX_StateMachine command(kGetFaultState);
    EXPECT_FALSE(Run(command));
    EXPECT_EQ(CommandErrorCode(command), 0x06020000u);
    // A failed query returns 0, the same value as "no fault", so only the result or the error code
    // tells the two apart.
    EXPECT_EQ(ReturnOf<uint32_t>(command), 0u);
}

TEST_F(GatewayDriveToKora4StateMachineTest, SetEnableStateTakesTheDriveThroughItsStates)
{
    FollowControlword();
    CCommand_KMX_StateMachine enable(kSetEnableState);
    ASSERT_TRUE(Run(enable)) << std::hex << CommandErrorCode(enable);
    // From switch on disabled, 0x0006 brings the drive to ready to switch on (0x0231), and 0x000F
    // then leads straight to operation enabled (0x0237) without a separate write for switched on.
    EXPECT_EQ(ControlwordsWritten(), (std::vector<uint16_t>{0x0006, 0x000F}));

    m_dcs.ClearCalls();
    ASSERT_TRUE(Run(enable));
    EXPECT_TRUE(ControlwordsWritten().empty()) << "already enabled";

    const struct
    {
        // The refused states are fault (0x0238), not ready to switch on (0x0200) and fault
        // reaction active (0x021F). Enabling does not clear a fault by itself; that takes
        // kClearFault.
        uint16_t statusword;
        uint32_t error;
    } refused[] = {{0x0238, 0x1000000A}, {0x0200, 0x1000000A}, {0x021F, 0x1000000A}};
    for (const auto& test : refused)
    {
        SCOPED_TRACE(test.statusword);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x6041, 0, test.statusword);
        EXPECT_FALSE(Run(enable));
        EXPECT_EQ(CommandErrorCode(enable), test.error);
        EXPECT_TRUE(ControlwordsWritten().empty());
    }
}

TEST_F(GatewayDriveToKora4StateMachineTest, ADriveThatDoesNotFollowTimesOutAfterFiveSeconds)
{
    // The statusword stays switch on disabled whatever is written.
    CCommand_KMX_StateMachine enable(kSetEnableState);
    EXPECT_FALSE(Run(enable));
    EXPECT_EQ(CommandErrorCode(enable), 0x1000000Bu) << "the wait's own error, not the general one";
    // The manual clock advances only through the gateway's waits here, so the time-out can be
    // checked to the millisecond.
    EXPECT_EQ(m_clock.NowMilliseconds() - kClockStart, 5000u);
    // The second controlword, 0x000F, is missing because the gateway does not go on until the
    // drive confirms the first transition.
    EXPECT_EQ(ControlwordsWritten(), std::vector<uint16_t>{0x0006});

    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0237);
    // The first time-out has already moved the clock from 50000 to 55000, so the second wait is
    // measured from there and ends at 60000.
    const uint64_t before = m_clock.NowMilliseconds();
    CCommand_KMX_StateMachine disable(kSetDisableState);
    EXPECT_FALSE(Run(disable));
    EXPECT_EQ(CommandErrorCode(disable), 0x1000000Bu);
    EXPECT_EQ(m_clock.NowMilliseconds() - before, 5000u);
}

TEST_F(GatewayDriveToKora4StateMachineTest, DisableAndQuickStopWriteOnlyWhenTheStateCallsForIt)
{
    // Nothing is written when the drive is already disabled, when a drive in fault is asked for
    // the safe state, or when a quick stop is requested while operation is not enabled; all of
    // these succeed. The last row succeeds although no controlword effect is installed and the
    // statusword still reads 0x0237 after the write, so the result does not depend on the drive
    // arriving in quick stop.
    const struct
    {
        uint32_t commandId;
        uint16_t statusword;
        bool result;
        std::vector<uint16_t> written;
    } cases[] = {
        {kSetDisableState, 0x0270, true, {}},
        {kGotoSafeState, 0x0238, true, {}},
        {kSetDisableState, 0x0200, false, {}},
        {kSetQuickStopState, 0x0233, true, {}},
        {kSetQuickStopState, 0x0237, true, {0x0002}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << test.commandId << " " << test.statusword);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x6041, 0, test.statusword);
        std::unique_ptr<CCommandRoot> command;
        // Each id has to be built with the command class that owns it.
        if (test.commandId == kGotoSafeState)
        {
            command = std::make_unique<CCommand_KMX_ErrorHandling>(test.commandId);
        }
        else
        {
            command = std::make_unique<CCommand_KMX_StateMachine>(test.commandId);
        }
        EXPECT_EQ(Run(*command) != 0, test.result);
        // This holds for the refused row as well: disabling from 0x0200 returns false but sets no
        // error code, so a caller learns of it only from the result.
        EXPECT_EQ(CommandErrorCode(*command), 0u);
        EXPECT_EQ(ControlwordsWritten(), test.written);
    }
}

TEST_F(GatewayDriveToKora4StateMachineTest, ErrorsComeFromTheDiagnosisHistoryWhenTheDeviceKeepsOne)
{
    // Object 0x2010 selects the source of the errors: 2 stands for the diagnosis history 0x10F3,
    // and 1, set further down, for the error field 0x1003.
    m_dcs.SetValue<uint8_t>(0x2010, 0, 2);
    // In 0x10F3, sub-index 1 holds the capacity and sub-index 2 the sub-index of the newest
    // message. Messages start at sub-index 6, so a newest of 6 with five slots means that the ring
    // has just wrapped to its first entry.
    m_dcs.SetValue<uint8_t>(0x10F3, 1, 5);
    m_dcs.SetValue<uint8_t>(0x10F3, 2, 6);
    m_dcs.SetValue<uint8_t>(0x10F3, 3, 0);
    // Five messages; the second and fifth carry no device error code.
    const uint16_t codes[] = {0x2310, 0, 0x4210, 0x5113, 0};
    for (uint8_t slot = 0; slot < 5; ++slot)
    {
        std::vector<uint8_t> message(16);
        message[0] = 0x01;
        // The device error code sits in bytes 2 and 3, low byte first: 0x2310 is stored as 0x10,
        // 0x23.
        message[2] = static_cast<uint8_t>(codes[slot] & 0xFF);
        message[3] = static_cast<uint8_t>(codes[slot] >> 8);
        // Byte 8 marks the slot, so that slot 2 can be recognised later by its m_word of 0xA2.
        message[8] = static_cast<uint8_t>(0xA0 + slot);
        m_dcs.SetObject(0x10F3, static_cast<uint8_t>(6 + slot), message);
    }
    CCommand_KMX_ErrorHandling code(kGetDeviceErrorCode);
    const uint8_t newest = 1;
    code.SetParameterData(0, &newest, sizeof(newest));
    // The code query does not fetch the history itself; the count command has to run first. Until
    // then it fails without an error code.
    EXPECT_FALSE(Run(code)) << "no history has been read yet";
    EXPECT_EQ(CommandErrorCode(code), 0u);

    CCommand_KMX_ErrorHandling count(kGetNbOfDeviceErrors);
    ASSERT_TRUE(Run(count)) << std::hex << CommandErrorCode(count);
    // The count covers only messages that carry a device error code (0x2310, 0x4210 and 0x5113),
    // while the stored history keeps all five.
    EXPECT_EQ(ReturnOf<uint8_t>(count), 3);
    ASSERT_EQ(m_gateway.GetDiagnosisHistory()->m_messages.size(), 5u);
    EXPECT_EQ(m_gateway.GetDiagnosisHistory()->m_messages[2].m_word, 0xA2);

    // The calls of the count command are dropped, so that the empty list below speaks for the code
    // query alone.
    m_dcs.ClearCalls();
    ASSERT_TRUE(Run(code));
    EXPECT_EQ(ReturnOf<uint32_t>(code), 0x2310u) << "newest sub-index 6: the first entry";
    EXPECT_TRUE(m_dcs.CallsOf(0x70011).empty()) << "answered from the history read before";
    const uint8_t second = 2;
    code.SetParameterData(0, &second, sizeof(second));
    ASSERT_TRUE(Run(code));
    // Positions step back through all messages, including those without a code. From slot 0,
    // position 2 wraps to slot 4, whose code is 0, and the query still succeeds; position 3 is
    // slot 3 with 0x5113.
    EXPECT_EQ(ReturnOf<uint32_t>(code), 0u) << "wrapped to the last of five entries";
    const uint8_t third = 3;
    code.SetParameterData(0, &third, sizeof(third));
    ASSERT_TRUE(Run(code));
    EXPECT_EQ(ReturnOf<uint32_t>(code), 0x5113u);

    // A device with the error field 0x1003.
    m_dcs.SetValue<uint8_t>(0x2010, 0, 1);
    // Sub-index 0 of the error field is the number of errors and is returned as it stands, and
    // error n is read from sub-index n. The same gateway object changes its source here, so the
    // history read earlier must not answer any more.
    m_dcs.SetValue<uint8_t>(0x1003, 0, 2);
    m_dcs.SetValue<uint32_t>(0x1003, 2, 0x00007121);
    ASSERT_TRUE(Run(count));
    EXPECT_EQ(ReturnOf<uint8_t>(count), 2);
    code.SetParameterData(0, &second, sizeof(second));
    ASSERT_TRUE(Run(code));
    EXPECT_EQ(ReturnOf<uint32_t>(code), 0x7121u);
}
