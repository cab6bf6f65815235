// The device services of the Kora4 family base: state waits and their time-outs on the
// replaceable clock, store, restore and reset with the time-outs they change, transfer rates,
// the SII EEPROM and the sensor decoding.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/platform/DvxClock.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr uint32_t kHandle = CScriptedKora4Dcs::kHandle;
// Elapsed() subtracts this start, so the tests compare time waited, not absolute clock readings.
constexpr uint64_t kClockStart = 100000;

// Runs one gateway against one scripted device under a clock that moves only when it is told to,
// so waits of seconds cost no real time and their length can be checked to the millisecond.
// GoogleTest builds a new fixture for each test, so scripted objects, recorded calls and the clock
// reading do not carry over from one test to the next, but they do carry over between the cases of
// a loop inside one test.
class GatewayKMXtoKora4DeviceServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is a member of the fixture, so TearDown has to take it out again; otherwise
        // the process would keep a pointer to a clock that no longer exists.
        CDvxClock::Replace(&m_clock);
        // Statusword 0x0270 is switch on disabled: 0x0270 & 0x004F is 0x0040. Tests that need
        // another state overwrite it.
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0270);
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // Counts from the construction of the fixture, so it adds up over all waits of a test. A test
    // with more than one wait to measure takes its own start value.
    uint64_t Elapsed() { return m_clock.NowMilliseconds() - kClockStart; }

    // A drive whose statusword follows the controlword as a CiA 402 drive does.
    void FollowControlword()
    {
        // A listed controlword rewrites the statusword and returns true: 0x0006 gives 0x0231
        // (ready to switch on), 0x000F gives 0x0237 (operation enabled), 0x0000 goes back to
        // 0x0270. For other values the statusword stays as it is and the result is false.
        m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword) {
            switch (controlword)
            {
            case 0x0000:
                statusword = 0x0270;
                return true;
            case 0x0006:
                statusword = 0x0231;
                return true;
            case 0x000F:
                statusword = 0x0237;
                return true;
            default:
                return false;
            }
        };
    }

    CDvxManualClock m_clock{kClockStart};
    CScriptedKora4Dcs m_dcs;
    CGatewayKMXtoKora4 m_gateway;
    // Shared by all calls of a test, so an error stays visible until something clears it. Checks
    // for code 0 after a failing call therefore start from a fresh CErrorInfo.
    CErrorInfo m_error;
};
}

// FollowControlword() is not called here, so nothing changes the state by itself. The clock can
// then only advance through the waiting of the gateway, which makes the exact 5000 ms a check of
// its polling.
TEST_F(GatewayKMXtoKora4DeviceServicesTest, AWaitThatReachesItsTimeOutFailsWithTimeout)
{
    // The drive stays switch on disabled: at 5000 ms the wait has failed, it does not succeed.
    EXPECT_FALSE(m_gateway.WaitForDeviceState(&m_dcs, kHandle, 0, {CGatewayKMXtoKora4::kStateOperationEnabled},
                                              &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Bu);
    EXPECT_EQ(Elapsed(), 5000u);

    // The state that arrives with the last reading counts.
    m_dcs.ClearCalls();
    // The first wait has already moved the clock on by 5000 ms, so the second one needs its own
    // start.
    const uint64_t start = m_clock.NowMilliseconds();
    // The intercept changes the object just before the scripted device answers the read, and
    // returns false so that the device still answers, now with 0x0237. The new state is thus first
    // visible in the reading taken at 5000 ms.
    m_dcs.m_intercept = [&](CCommandRoot& command) {
        if (command.GetCommandId() == 0x70010 && m_clock.NowMilliseconds() - start >= 5000)
        {
            m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0237);
        }
        return false;
    };
    EXPECT_TRUE(m_gateway.WaitForDeviceState(&m_dcs, kHandle, 0, {CGatewayKMXtoKora4::kStateOperationEnabled},
                                             &m_error));
    // Success at exactly 5000 ms means that the state is evaluated before the time limit; the
    // other order would report a time-out for a drive that has arrived.
    EXPECT_EQ(m_clock.NowMilliseconds() - start, 5000u);
}

// The time-out is the sum of ramp, delay and brake time with a floor of 5000 ms. With 10000 in
// 0x30D3:1 and a deceleration of 2000 the ramp takes 10000 / 2000 = 5 s, and 5000 + 1500 + 300
// gives 6800 ms.
TEST_F(GatewayKMXtoKora4DeviceServicesTest, TheStateTimeOutFollowsTheDrivesStopAndBrakeSettings)
{
    // From operation enabled to switch on disabled (transition 9): the shutdown option code 1
    // ramps down with the quick stop deceleration.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0237);
    m_dcs.SetValue<uint16_t>(0x605B, 0, 1);
    m_dcs.SetValue<uint32_t>(0x30D3, 1, 10000);
    m_dcs.SetValue<uint16_t>(0x30E0, 3, 1500);
    m_dcs.SetValue<uint8_t>(0x3151, 0, 2);
    m_dcs.SetValue<uint8_t>(0x3151, 1, 0x10);
    m_dcs.SetValue<uint8_t>(0x3151, 2, 0x18);
    m_dcs.SetValue<uint16_t>(0x3158, 1, 300);
    const struct
    {
        const char* what;
        uint32_t deceleration;
        uint32_t expected;
    } cases[] = {
        {"ramp 5000 ms, delay and brake", 2000, 5000 + 1500 + 300},
        {"short ramp: at least 5000 ms", 100000, 5000},
        // No time can be computed from a deceleration of 0; the host must not divide by it.
        {"deceleration 0", 0, 5000},
    };
    // The cases differ in the deceleration only. For 100000 the ramp is 0.1 s, and 100 + 1500 +
    // 300 = 1900 ms lies below the floor, so 5000 is expected.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        m_dcs.SetValue<uint32_t>(0x6085, 0, test.deceleration);
        uint32_t timeout = 0;
        ASSERT_TRUE(m_gateway.GetStateChangeTimeout(&m_dcs, kHandle, 0, {CGatewayKMXtoKora4::kStateSwitchOnDisabled},
                                                    &timeout));
        EXPECT_EQ(timeout, std::max<uint32_t>(test.expected, 5000));
    }
    uint32_t stopTime = 99;
    // The loop has left the deceleration at 0. GetStopTime reports that it has no result and sets
    // its output to 0 (the 99 shows that it is written), while GetStateChangeTimeout above still
    // succeeds and falls back to 5000 ms.
    EXPECT_FALSE(m_gateway.GetStopTime(&m_dcs, kHandle, 0, 9, &stopTime));
    EXPECT_EQ(stopTime, 0u);

    // The computed time bounds the wait: a drive that never leaves operation enabled.
    m_dcs.SetValue<uint32_t>(0x6085, 0, 2000);
    // With the deceleration back at 2000 the computed limit is 6800 ms again. The drive does not
    // follow the controlword in this test, so DisableDevice waits for the full time.
    EXPECT_FALSE(m_gateway.DisableDevice(&m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Bu);
    // Measured from the start of the test, so this also shows that computing the time-outs above
    // let no time pass.
    EXPECT_EQ(Elapsed(), 6800u);

    uint32_t none = 1;
    // Without a target state there is nothing to wait for: the call succeeds with 0 and does not
    // apply the 5000 ms floor.
    EXPECT_TRUE(m_gateway.GetStateChangeTimeout(&m_dcs, kHandle, 0, {}, &none));
    EXPECT_EQ(none, 0u);
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, DisableDeviceActsOnlyWhereThereIsSomethingToDisable)
{
    // The drive must react to the controlword, or the three cases that write would run into their
    // time-out. Of the controlwords it follows, 0x0000 is the one that leads to switch on
    // disabled.
    FollowControlword();
    const struct
    {
        uint16_t statusword;
        bool result;
        bool writes;
    } cases[] = {
        {0x0237, true, true},   // operation enabled
        {0x0233, true, true},   // switched on
        {0x0217, true, true},   // quick stop active
        {0x0270, true, false},  // switch on disabled
        {0x0238, true, false},  // fault
        {0x0200, false, false}, // not ready to switch on
    };
    // Three outcomes are told apart: states with something to disable get one controlword, switch
    // on disabled and fault count as disabled already and get none, and not ready to switch on is
    // refused without a write.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.statusword);
        m_dcs.ClearCalls();
        m_error = CErrorInfo();
        m_dcs.SetValue<uint16_t>(0x6041, 0, test.statusword);
        EXPECT_EQ(m_gateway.DisableDevice(&m_dcs, kHandle, 0, &m_error) != 0, test.result);
        EXPECT_EQ(m_dcs.WritesTo(0x6040, 0).size(), test.writes ? 1u : 0u);
        // This holds for the refused state too: DisableDevice returns 0 there but sets no error
        // code, so a caller cannot rely on the code alone to notice the refusal.
        EXPECT_EQ(m_error.GetErrorCode(), 0u);
    }
    EXPECT_LT(Elapsed(), 100u) << "a drive that follows at once is not waited for";
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, ResetFaultWritesTheFaultResetOnlyInFault)
{
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0270);
    // Outside the fault state the result is 0 and the device receives nothing.
    EXPECT_FALSE(m_gateway.ResetFault(&m_dcs, kHandle));
    EXPECT_TRUE(m_dcs.WritesTo(0x6040, 0).empty());
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0238);
    EXPECT_TRUE(m_gateway.ResetFault(&m_dcs, kHandle));
    const auto writes = m_dcs.WritesTo(0x6040, 0);
    // The first call wrote nothing, so both writes belong to the second one, although the record
    // was not cleared in between.
    ASSERT_EQ(writes.size(), 2u);
    // A drive resets a fault on the rising edge of controlword bit 7. Writing 0x0000 before 0x0080
    // makes sure that there is an edge even if the bit was still set.
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(writes[1].data, (std::vector<uint8_t>{0x80, 0x00}));
}

// A device that restarts may not get its answer out, so a missing answer counts as success, while
// a refusal or a request that was not sent does not. Whatever the outcome, both time-outs, that of
// the handle and that in object 0x2005, must end at their old values.
TEST_F(GatewayKMXtoKora4DeviceServicesTest, AResetSucceedsOnlyWhenItReachedTheDevice)
{
    m_dcs.SetValue<uint8_t>(0x1F51, 1, 0);
    m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
    m_dcs.SetValue<uint16_t>(0x2005, 0, 500);
    const struct
    {
        const char* what;
        uint32_t answer;
        bool result;
    } cases[] = {
        {"answered", 0, true},
        {"answer lost to the reset: SDO timeout", 0x05040000, true},
        {"answer lost to the reset: no serial frame", 0x34000007, true},
        {"answer lost to the reset: timeout", 0x1000000B, true},
        {"refused by the device", 0x06010002, false},
        {"port not open", 0x20000006, false},
        {"internal error", 0x10000001, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        m_dcs.ClearCalls();
        m_dcs.Object(0x1F51, 1).writeError = test.answer;
        // A stale error is put in first, so the check for 0 shows that a successful reset clears
        // it, also when the write itself ended with a time-out code.
        m_error.SetError(0x12345678);
        const uint64_t before = m_clock.NowMilliseconds();
        EXPECT_EQ(m_gateway.ResetDevice(nullptr, &m_dcs, kHandle, 0, false, true, 2000, &m_error) != 0, test.result);
        EXPECT_EQ(m_error.GetErrorCode(), test.result ? 0u : test.answer);
        // The given time passes in the refused cases as well.
        EXPECT_GE(m_clock.NowMilliseconds() - before, 2000u);
        const auto resets = m_dcs.WritesTo(0x1F51, 1);
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].data, std::vector<uint8_t>{2});
        // The record holds the time-out of the handle as it was when the command ran, which tells
        // a time-out raised before the write from one raised too late.
        EXPECT_EQ(resets[0].stackTimeout, 2000u) << "the reset runs with the given time-out";
        EXPECT_EQ(m_dcs.m_timeout, 500u) << "and the handle's time-out is put back";
        // Reading the error register 0x1001 is the sign of the reboot wait, since ResetDevice does
        // not report whether it waited.
        const auto reads = m_dcs.CallsOf(0x70010);
        const bool polled =
            std::any_of(reads.begin(), reads.end(), [](const auto& call) { return call.index == 0x1001; });
        EXPECT_EQ(polled, test.result) << "the reboot is waited for after a reset only";
        const auto timeouts = m_dcs.WritesTo(0x2005, 0);
        ASSERT_EQ(timeouts.size(), 2u);
        // 2000 is 0x07D0, sent low byte first as D0 07. The second write puts the 500 back.
        EXPECT_EQ(timeouts[0].data, (std::vector<uint8_t>{0xD0, 0x07}));
        EXPECT_EQ(m_dcs.ValueOf(0x2005, 0), 500u);
    }

    // The broadcast form sends the NMT reset to all nodes.
    m_dcs.ClearCalls();
    EXPECT_TRUE(m_gateway.ResetDevice(nullptr, &m_dcs, kHandle, 0, true, false, 100, &m_error));
    const auto nmt = m_dcs.CallsOf(0x70020);
    ASSERT_EQ(nmt.size(), 1u);
    // In the record of an NMT command the index is the node and the size the command: node 0
    // addresses all nodes, 0x81 is reset node.
    EXPECT_EQ(nmt[0].index, 0u);
    EXPECT_EQ(nmt[0].size, 0x81u);
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, TheRebootWaitGivesUpAfterEightSeconds)
{
    // Over CANopen the wait also sends NMT requests, which are addressed to the node of the
    // handle, here 5.
    m_dcs.m_stackName = "CANopen";
    m_dcs.m_handleNodeId = 5;
    m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
    // Each poll of the error register now fails, so the wait can end through its time limit only.
    m_dcs.Object(0x1001, 0).readError = 0x05040000;
    EXPECT_FALSE(m_gateway.WaitForDeviceReboot(nullptr, &m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x05040000u) << "the last poll's error";
    EXPECT_GE(Elapsed(), 8000u);
    // The limit is checked between rounds, so the last round may run a little past 8000 ms.
    EXPECT_LE(Elapsed(), 8010u);
    const auto polls = m_dcs.CallsOf(0x70010);
    const auto nmt = m_dcs.CallsOf(0x70020);
    EXPECT_EQ(nmt.size(), polls.size() * 10) << "ten pre-operational requests after each failed poll";
    EXPECT_EQ(nmt.front().index, 5u);
    // 0x80 is the NMT command enter pre-operational.
    EXPECT_EQ(nmt.front().size, 0x80u);

    // Over EtherCAT the slave's AL status register answers; the slave goes to pre-operational.
    m_dcs.ClearCalls();
    m_dcs.m_stackName = "EtherCAT-CoE";
    // The error register still refuses to be read, so this success can only come from the EtherCAT
    // way, which asks register 0x0134 instead.
    EXPECT_TRUE(m_gateway.WaitForDeviceReboot(nullptr, &m_dcs, kHandle, 0, &m_error));
    ASSERT_EQ(m_dcs.CallsOf(0x70050).size(), 1u);
    EXPECT_EQ(m_dcs.CallsOf(0x70050)[0].index, 0x0134u);
    ASSERT_EQ(m_dcs.CallsOf(0x70061).size(), 1u);
    // For this command the recorded size is the requested EtherCAT state, and 2 is
    // pre-operational.
    EXPECT_EQ(m_dcs.CallsOf(0x70061)[0].size, 2u);

    // The first argument is null in the calls that succeed as well; it is the missing manager that
    // makes this an internal error.
    EXPECT_FALSE(m_gateway.WaitForDeviceReboot(nullptr, nullptr, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x10000001u);
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, StoreRaisesTheTimeOutForTheWriteOnly)
{
    m_dcs.SetValue<uint32_t>(0x1010, 1, 1);
    // The second round lets the device refuse the store: the time-out must be put back after a
    // failure too.
    for (const uint32_t answer : {0u, 0x08000020u})
    {
        SCOPED_TRACE(answer);
        m_dcs.ClearCalls();
        m_dcs.Object(0x1010, 1).writeError = answer;
        EXPECT_EQ(m_gateway.StoreAllParameters(&m_dcs, kHandle, 0, &m_error) != 0, answer == 0);
        const auto writes = m_dcs.WritesTo(0x1010, 1);
        ASSERT_EQ(writes.size(), 1u);
        // The signature that guards object 0x1010 against accidental writes, in the order of its
        // bytes on the wire.
        EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{'s', 'a', 'v', 'e'}));
        EXPECT_EQ(writes[0].stackTimeout, 5000u);
        EXPECT_EQ(m_dcs.m_timeout, 500u);
        // Baud rate and time-out are read as one pair of settings, so changing the time-out must
        // carry the baud rate along unchanged.
        EXPECT_EQ(m_dcs.m_baudrate, 115200u);
    }
    // Settings that cannot be read are not replaced by zeros.
    m_dcs.m_settingsReadable = false;
    m_dcs.Object(0x1010, 1).writeError = 0;
    // Without the old settings there would be nothing to put back, so the store runs with the
    // time-out as it is and still succeeds.
    EXPECT_TRUE(m_gateway.StoreAllParameters(&m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(m_dcs.m_timeout, 500u);
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, RestoreSetsAndPutsBackBothTimeOuts)
{
    // Over USB the device keeps its own time-out in object 0x2006, where the reset test above uses
    // 0x2005.
    m_dcs.m_interfaceName = "USB";
    m_dcs.SetValue<uint32_t>(0x1011, 1, 1);
    m_dcs.SetValue<uint32_t>(0x1011, 4, 1);
    m_dcs.SetValue<uint16_t>(0x2006, 0, 700);
    ASSERT_TRUE(m_gateway.RestoreDefaultParameters(&m_dcs, kHandle, 0, true, &m_error));
    // The flag passed as true selects subindex 4; with false, further down, the load signature
    // goes to subindex 1.
    const auto loads = m_dcs.WritesTo(0x1011, 4);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].data, (std::vector<uint8_t>{'l', 'o', 'a', 'd'}));
    EXPECT_EQ(loads[0].stackTimeout, 5000u);
    const auto timeouts = m_dcs.WritesTo(0x2006, 0);
    ASSERT_EQ(timeouts.size(), 2u);
    // 5000 is 0x1388, sent low byte first. The second write brings back the 700 that was read
    // before.
    EXPECT_EQ(timeouts[0].data, (std::vector<uint8_t>{0x88, 0x13}));
    EXPECT_EQ(m_dcs.ValueOf(0x2006, 0), 700u);
    EXPECT_EQ(m_dcs.m_timeout, 500u);

    // A device time-out that cannot be read is left alone rather than set to 0 afterwards.
    m_dcs.ClearCalls();
    m_dcs.Object(0x2006, 0).readError = 0x06010001;
    ASSERT_TRUE(m_gateway.RestoreDefaultParameters(&m_dcs, kHandle, 0, false, &m_error));
    // The restore itself goes on without the device time-out; only the change of that object is
    // left out.
    EXPECT_TRUE(m_dcs.WritesTo(0x2006, 0).empty());
    EXPECT_EQ(m_dcs.WritesTo(0x1011, 1).size(), 1u);

    // Over CANopen there is no such object.
    m_dcs.ClearCalls();
    m_dcs.m_stackName = "CANopen";
    // The interface name is still USB, so it is the protocol stack that decides here. Neither of
    // the two time-out objects is written.
    ASSERT_TRUE(m_gateway.RestoreDefaultParameters(&m_dcs, kHandle, 0, false, &m_error));
    EXPECT_TRUE(m_dcs.WritesTo(0x2006, 0).empty());
    EXPECT_TRUE(m_dcs.WritesTo(0x2005, 0).empty());
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, TheInterfaceTimeOutIs95PercentOfTheHosts)
{
    m_dcs.SetValue<uint16_t>(0x2005, 0, 0);
    const struct
    {
        uint32_t hostTimeout;
        uint16_t expected;
    } cases[] = {{500, 475}, {20, 50}, {100000, 65535}};
    // 95 percent of 500 is 475. For 20 the result of 19 is raised to the minimum of 50, and for
    // 100000 the 95000 is cut to 65535, the most the 16-bit object can hold.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.hostTimeout);
        m_dcs.m_timeout = test.hostTimeout;
        ASSERT_TRUE(m_gateway.AdaptInterfaceTimeout(&m_dcs, kHandle, 0, &m_error));
        EXPECT_EQ(m_dcs.ValueOf(0x2005, 0), test.expected);
    }
    m_dcs.ClearCalls();
    m_dcs.m_stackName = "CANopen";
    EXPECT_TRUE(m_gateway.AdaptInterfaceTimeout(&m_dcs, kHandle, 0, &m_error));
    // Success without a single command: over CANopen there is nothing to adapt.
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// Codes 5 and 6 stand for different rates in the two code tables. To tell which table a device
// uses, the gateway writes code 7 as a probe and then writes the old code back, so the rate of the
// device is changed for a moment and only for these codes.
TEST_F(GatewayKMXtoKora4DeviceServicesTest, ReadingTheCanBitRateChangesTheDeviceOnlyWhenItMust)
{
    m_dcs.m_stackName = "CANopen";
    bool refuseCode7 = false;
    bool failRestore = false;
    m_dcs.m_intercept = [&](CCommandRoot& command) {
        if (command.GetCommandId() != 0x70013)
        {
            return false;
        }
        uint16_t value = 0;
        command.GetParameterData(2, &value, sizeof(value));
        CErrorInfo errorInfo;
        // Value 7 is the probe and any other value is the old code on its way back, so the two
        // writes can be made to fail separately.
        if ((value == 7 && refuseCode7) || (value != 7 && failRestore))
        {
            errorInfo.SetError(value == 7 ? 0x06090030 : 0x34000007);
            command.SetResult(0, &errorInfo);
            // Returning true keeps the command from the scripted device, so a refused write leaves
            // the object as it was.
            return true;
        }
        return false;
    };
    const struct
    {
        const char* what;
        uint16_t code;
        bool refuse;
        uint32_t rate;
        size_t writes;
    } cases[] = {
        {"code that both tables share", 3, false, 250000, 0},
        {"code the device holds: 20 kbit/s", 7, false, 20000, 0},
        {"automatic", 9, false, 0xFFFFFFFF, 0},
        {"code 6 on a device that takes 7", 6, false, 50000, 2},
        {"code 6 on a device of the older table", 6, true, 20000, 2},
        {"code 5 on a device of the older table", 5, true, 50000, 2},
    };
    // Code 6 means 50 kbit/s if the device accepts the 7 and 20 kbit/s if it refuses; code 5 on a
    // refusing device means 50 kbit/s. Codes 3, 7 and 9 are clear without a probe. The automatic
    // setting is reported as 0xFFFFFFFF.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        m_dcs.ClearCalls();
        refuseCode7 = test.refuse;
        // Sets the object directly, so it does not appear among the recorded writes. A refused
        // probe does appear, which is why the older table also shows two.
        m_dcs.SetValue<uint16_t>(0x2001, 0, test.code);
        uint32_t rate = 0;
        ASSERT_TRUE(m_gateway.GetTransferRate(&m_dcs, kHandle, 0, &rate, &m_error));
        EXPECT_EQ(rate, test.rate);
        EXPECT_EQ(m_dcs.WritesTo(0x2001, 0).size(), test.writes);
        EXPECT_EQ(m_dcs.ValueOf(0x2001, 0), test.code) << "the old code is back";
    }

    // An old code that cannot be written back is a failure, not a rate.
    m_dcs.SetValue<uint16_t>(0x2001, 0, 6);
    refuseCode7 = false;
    failRestore = true;
    uint32_t rate = 0;
    // The probe is accepted and the way back fails, so the device may be left with code 7.
    // Reporting a rate would hide that.
    EXPECT_FALSE(m_gateway.GetTransferRate(&m_dcs, kHandle, 0, &rate, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x34000007u);
    // The accepted probe has changed the object, so code 6 is set again for the second check.
    m_dcs.SetValue<uint16_t>(0x2001, 0, 6);
    bool writable = false;
    EXPECT_FALSE(m_gateway.TestBitRateObjectWritable(&m_dcs, kHandle, 0, &writable, &m_error));
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, TransferRatesAreWrittenAsTheirCodes)
{
    m_dcs.m_stackName = "CANopen";
    m_dcs.SetValue<uint16_t>(0x2001, 0, 0);
    ASSERT_TRUE(m_gateway.SetTransferRate(&m_dcs, kHandle, 0, 500000, &m_error));
    EXPECT_EQ(m_dcs.ValueOf(0x2001, 0), 2u);
    EXPECT_EQ(m_dcs.WritesTo(0x2001, 0).size(), 1u) << "no probe for rates that both tables share";
    ASSERT_TRUE(m_gateway.SetTransferRate(&m_dcs, kHandle, 0, 50000, &m_error));
    // The scripted device accepts the probe, so 50000 gets the code 6 of the newer table. The
    // final value also shows that the probe's 7 does not stay.
    EXPECT_EQ(m_dcs.ValueOf(0x2001, 0), 6u);

    // A rate without a code is refused before anything is written.
    m_dcs.ClearCalls();
    // CanBitRateToCode returns 0 for a rate it does not know, which is also the code of 1 Mbit/s.
    // The rate must be refused before the conversion, or the device would be set to 1 Mbit/s.
    EXPECT_FALSE(m_gateway.SetTransferRate(&m_dcs, kHandle, 0, 100000, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Cu);
    EXPECT_TRUE(m_dcs.Calls().empty());

    // The serial rate has its own object 0x2002 and its own codes: 5 is 115200 and 3 is 38400.
    m_dcs.m_stackName = "ZELTO SERIAL V2";
    m_dcs.SetValue<uint16_t>(0x2002, 0, 5);
    uint32_t rate = 0;
    ASSERT_TRUE(m_gateway.GetTransferRate(&m_dcs, kHandle, 0, &rate, &m_error));
    EXPECT_EQ(rate, 115200u);
    ASSERT_TRUE(m_gateway.SetTransferRate(&m_dcs, kHandle, 0, 38400, &m_error));
    EXPECT_EQ(m_dcs.ValueOf(0x2002, 0), 3u);
    EXPECT_FALSE(m_gateway.SetTransferRate(&m_dcs, kHandle, 0, 4800, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Cu);

    // Over USB the device has no rate to tell.
    m_dcs.m_interfaceName = "USB";
    m_error = CErrorInfo();
    rate = 7;
    EXPECT_FALSE(m_gateway.GetTransferRate(&m_dcs, kHandle, 0, &rate, &m_error));
    // The call fails without an error code and leaves the output alone; the 7 is there to show
    // this.
    EXPECT_EQ(rate, 7u);
    EXPECT_EQ(m_error.GetErrorCode(), 0u);
}

namespace
{
// An SII EEPROM of 256 bytes: a general category of 2 words, then the strings "ab" and "Kora4".
std::vector<uint16_t> SampleEeprom()
{
    // Everything not set below stays 0xFFFF. The word after the last category therefore reads as
    // the end mark of the category list.
    std::vector<uint16_t> words(128, 0xFFFF);
    words[0x08] = 0x00FB;
    words[0x09] = 0x0000;
    // The size word counts kilobits minus one: 1 means 2 kbit, which is the 256 bytes of this
    // image.
    words[0x3E] = 1;
    // The categories start at word 0x40, each with its type and its length in words ahead of the
    // data. Type 30 has 2 words, so the next header follows at 0x44.
    words[0x40] = 30;
    words[0x41] = 2;
    words[0x42] = 0x1111;
    words[0x43] = 0x2222;
    words[0x44] = 10;
    words[0x45] = 5;
    // The number of strings comes first, then each string after its length byte: 1 + (1 + 2) + (1
    // + 5) = 10 bytes, exactly the 5 words announced above.
    const uint8_t strings[10] = {2, 2, 'a', 'b', 5, 'K', 'o', 'r', 'a', '4'};
    for (int word = 0; word < 5; ++word)
    {
        // The first byte goes into the low half of the word. Word 0x48 thus holds the length 5 in
        // its low byte and 'K' in its high byte.
        words[0x46 + word] = static_cast<uint16_t>(strings[2 * word] | (strings[2 * word + 1] << 8));
    }
    return words;
}
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, TheSiiEepromIsReadFourBytesARound)
{
    m_dcs.m_eeprom = SampleEeprom();
    // The interface reports busy for two reads, so data taken without polling for the end would
    // come too early.
    m_dcs.m_siiBusyReads = 2;
    uint8_t bytes[6] = {};
    // The address counts words and the length bytes. Six bytes from word 0x42 need two rounds, and
    // of the second round's four bytes only the first two are used, the 10 from word 0x44.
    ASSERT_TRUE(m_gateway.ReadSiiEeprom(&m_dcs, kHandle, 0, 0x42, bytes, 6, &m_error));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{0x11, 0x11, 0x22, 0x22, 0x0A, 0x00}));
    std::vector<uint32_t> addresses;
    for (const auto& call : m_dcs.CallsOf(0x70051))
    {
        // The 6-byte writes carry a 2-byte control word followed by the word address, whose low
        // half is in bytes 2 and 3. Shorter register writes hold no address and are skipped.
        if (call.size == 6)
        {
            addresses.push_back(call.data[2] | (call.data[3] << 8));
        }
    }
    EXPECT_EQ(addresses, (std::vector<uint32_t>{0x42, 0x44}));
    const auto dataReads = m_dcs.CallsOf(0x70050);
    // One read of the data register 0x0508 per round; busy polling must use another register.
    EXPECT_EQ(std::count_if(dataReads.begin(), dataReads.end(), [](const auto& call) { return call.index == 0x0508; }),
              2);

    // An EEPROM that stays busy ends the read after 100 ms.
    m_dcs.m_siiBusyReads = 1000000;
    EXPECT_FALSE(m_gateway.ReadSiiEeprom(&m_dcs, kHandle, 0, 0x42, bytes, 2, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x10000001u);
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, SiiCategoriesAndStrings)
{
    m_dcs.m_eeprom = SampleEeprom();
    uint8_t general[8] = {};
    // The category holds 4 bytes and the buffer has room for 8: a shorter category is no error.
    ASSERT_TRUE(m_gateway.ReadSiiCategory(&m_dcs, kHandle, 0, 30, general, sizeof(general), &m_error));
    EXPECT_EQ(std::vector<uint8_t>(general, general + 4), (std::vector<uint8_t>{0x11, 0x11, 0x22, 0x22}));
    // Type 41 is not in the image, so the search runs to the end mark and reports its own error
    // code.
    EXPECT_FALSE(m_gateway.ReadSiiCategory(&m_dcs, kHandle, 0, 41, general, sizeof(general), &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x51000003u);

    CStdStr text;
    ASSERT_TRUE(m_gateway.ReadSiiString(&m_dcs, kHandle, 0, 2, &text, &m_error));
    EXPECT_EQ(text, "Kora4");
    ASSERT_TRUE(m_gateway.ReadSiiString(&m_dcs, kHandle, 0, 1, &text, &m_error));
    EXPECT_EQ(text, "ab");
    // Strings are numbered from 1 and there are two. Both 0 and 3 therefore yield no string, but
    // no error code either, unlike the damaged length below.
    for (const uint8_t number : {0, 3})
    {
        m_error = CErrorInfo();
        EXPECT_FALSE(m_gateway.ReadSiiString(&m_dcs, kHandle, 0, number, &text, &m_error));
        EXPECT_EQ(m_error.GetErrorCode(), 0u);
    }
    // A length byte that runs past the category.
    m_dcs.m_eeprom[0x48] = static_cast<uint16_t>((m_dcs.m_eeprom[0x48] & 0xFF00) | 0x09);
    // The length of the second string is now 9. Its text starts at byte 5 of the 10-byte category,
    // so it would end at byte 14.
    EXPECT_FALSE(m_gateway.ReadSiiString(&m_dcs, kHandle, 0, 2, &text, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x51000004u);
}

TEST_F(GatewayKMXtoKora4DeviceServicesTest, SensorTypesAndResolutionsFromTheConfiguration)
{
    const struct
    {
        uint32_t slots;
        uint8_t mainSlot;
        uint16_t polarityObject;
        uint8_t polaritySubIndex;
        uint16_t polarity;
        bool ok;
        uint16_t type;
    } cases[] = {
        {0x00000001, 1, 0x3010, 2, 1, true, 1},  {0x00000001, 1, 0x3010, 2, 0, true, 2},
        {0x00000000, 1, 0x3010, 2, 0, true, 0},  {0x00000005, 1, 0x3010, 2, 0, false, 0},
        {0x00000100, 2, 0x3020, 2, 1, true, 6},  {0x00000200, 2, 0x3011, 1, 0, true, 9},
        {0x00000300, 2, 0x3012, 3, 1, true, 5},  {0x00100000, 3, 0x3010, 2, 0, true, 3},
        {0x00000000, 0, 0x3010, 2, 0, true, 0},  {0x00000000, 4, 0x3010, 2, 0, false, 0},
    };
    // The code of slot 1 is in the low byte of 0x3000:1, that of slot 2 in the next byte and that
    // of slot 3 from bit 16. The main slot selects one: 0x300 with slot 2 gives code 3, and
    // polarity 1 in 0x3012:3 makes it type 5. Main slot 0 means no sensor and succeeds with type
    // 0, while slot 4 fails.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << test.slots << " slot " << int(test.mainSlot));
        m_dcs.SetValue<uint32_t>(0x3000, 1, test.slots);
        m_dcs.SetValue<uint32_t>(0x3000, 2, static_cast<uint32_t>(test.mainSlot) << 16);
        m_dcs.SetValue<uint16_t>(test.polarityObject, test.polaritySubIndex, test.polarity);
        uint16_t type = 0xFFFF;
        EXPECT_EQ(m_gateway.ReadMainSensorType(&m_dcs, kHandle, 0, &type) != 0, test.ok);
        if (test.ok)
        {
            EXPECT_EQ(type, test.type);
        }
    }

    // These values give the resolutions expected below: 500 pulses count four times, 2000; 4 gives
    // six steps each, 24; 0x0D in the second byte is 13 bits, 2^13 = 8192.
    m_dcs.SetValue<uint32_t>(0x3010, 1, 500);
    m_dcs.SetValue<uint8_t>(0x3001, 3, 4);
    m_dcs.SetValue<uint32_t>(0x3012, 2, 0x0D00);
    m_dcs.SetValue<uint32_t>(0x3011, 2, (1000u << 8) | 2);
    const struct
    {
        uint16_t type;
        bool ok;
        uint32_t resolution;
    } resolutions[] = {{1, true, 2000}, {3, true, 24}, {4, true, 8192}, {8, true, 4000}, {0, false, 0}, {10, false, 0}};
    for (const auto& test : resolutions)
    {
        SCOPED_TRACE(test.type);
        uint32_t increments = 0;
        EXPECT_EQ(m_gateway.ReadSensorResolution(&m_dcs, kHandle, 0, test.type, &increments) != 0, test.ok);
        EXPECT_EQ(increments, test.resolution);
    }
    // More bits per turn than 32 bits can count.
    m_dcs.SetValue<uint32_t>(0x3012, 2, 0x2800);
    uint32_t increments = 0;
    // 0x28 is 40 bits, and 2^40 does not fit the 32-bit result, so the call must fail instead of
    // shifting the value out.
    EXPECT_FALSE(m_gateway.ReadSensorResolution(&m_dcs, kHandle, 0, 5, &increments));
}

// Store, restore and reset against the simulated device.
class GatewayKMXtoKora4ServicesSimulatorTest : public CKora4SimulatorFixture
{
protected:
    // Object 0x2400 starts with 11, the default that a restore has to bring back.
    std::string ExtraModelLines() const override { return "Object 0x2400 0 UInt32 rw 11\n"; }
    void SetUp() override
    {
        // The clock is replaced after the base fixture has set up and put back before it tears
        // down, so the simulator's own start and end do not depend on a clock that stands still.
        CKora4SimulatorFixture::SetUp();
        CDvxClock::Replace(&m_clock);
    }
    void TearDown() override
    {
        CDvxClock::Replace(nullptr);
        CKora4SimulatorFixture::TearDown();
    }

    CDvxManualClock m_clock{kClockStart};
    CGatewayKMXtoKora4 m_gateway;
};

TEST_F(GatewayKMXtoKora4ServicesSimulatorTest, StoredValuesSurviveAResetAndRestoreBringsBackTheDefaults)
{
    uint32_t baudrate = 0;
    uint32_t timeoutBefore = 0;
    ASSERT_TRUE(GetManager()->GetProtocolStackSettings(GetHandle(), &baudrate, &timeoutBefore, nullptr));
    CErrorInfo errorInfo;
    // Three different values tell the sources apart: 22 is stored, 33 is written afterwards and
    // not stored, and 11 is the model's default.
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x2400, 0, 22));
    ASSERT_TRUE(m_gateway.StoreAllParameters(GetManager(), GetHandle(), 0, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x2400, 0, 33));

    const uint64_t before = m_clock.NowMilliseconds();
    ASSERT_TRUE(m_gateway.ResetDevice(nullptr, GetManager(), GetHandle(), 0, false, true, 2000, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    EXPECT_GE(m_clock.NowMilliseconds() - before, 2000u);
    // The 33 was never stored, so the reset discards it. Reading 33 here would mean that no reset
    // took place.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x2400, 0), 22u) << "the stored value after the reset";

    ASSERT_TRUE(m_gateway.RestoreDefaultParameters(GetManager(), GetHandle(), 0, false, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    // The defaults are checked after a second reset, since that is when the device loads its
    // parameters again.
    ASSERT_TRUE(m_gateway.ResetDevice(nullptr, GetManager(), GetHandle(), 0, false, true, 2000, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x2400, 0), 11u) << "the model's value after restore and reset";

    uint32_t timeoutAfter = 0;
    ASSERT_TRUE(GetManager()->GetProtocolStackSettings(GetHandle(), &baudrate, &timeoutAfter, nullptr));
    // One store, one restore and two resets have changed the handle's time-out by now; all of them
    // must have put it back.
    EXPECT_EQ(timeoutAfter, timeoutBefore);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x2005, 0), 500u) << "the device's interface time-out is back";

    uint32_t rate = 0;
    ASSERT_TRUE(m_gateway.GetTransferRate(GetManager(), GetHandle(), 0, &rate, &errorInfo));
    EXPECT_EQ(rate, 115200u);
}
