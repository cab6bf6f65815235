// The Dekt family base on the scripted device command set layer: the wait limit of an axis state
// change from the axis's stopping parameters (64-bit, a deceleration of 0 stops without a ramp,
// bounded), the reboot wait's EtherCAT branch, and the pre-built commands of the Dekt class.
#include "family_gateways/dekt/GatewayKMXtoDekt.h"
#include "tests/family_gateways/dekt/DektTestSupport.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
constexpr uint32_t kHandle = CScriptedKora4Dcs::kHandle;

class GatewayKMXtoDektTest : public ::testing::Test
{
protected:
    // Axis 1 operation enabled, its quick stop on a ramp (option code 2), with the given ramp
    // values; the limit of the quick stop (transition 11).
    uint32_t QuickStopLimit(uint32_t deceleration, uint32_t velocity, uint16_t extraDelay)
    {
        m_dcs.SetValue<uint16_t>(0x6841, 0, 0x0027);
        m_dcs.SetValue<uint16_t>(0x685A, 0, 2);
        m_dcs.SetValue<uint32_t>(0x6885, 0, deceleration);
        m_dcs.SetValue<uint32_t>(0x4033, 2, velocity);
        m_dcs.SetValue<uint16_t>(0x403D, 3, extraDelay);
        uint32_t limit = 0;
        EXPECT_TRUE(m_gateway.GetTransitionTimeout(&m_dcs, kHandle, 0, 1, 0x07, &limit, nullptr));
        return limit;
    }

    CManualClockScope m_clock;
    CScriptedDektDcs m_dcs;
    CGatewayKMXtoDekt m_gateway;
};
}

TEST_F(GatewayKMXtoDektTest, TransitionLimitComesFromTheAxisStoppingParametersWithinBounds)
{
    const struct
    {
        uint32_t deceleration;
        uint32_t velocity;
        uint16_t extraDelay;
        uint32_t limit;
    } cases[] = {
        {1000, 8000, 0xFFFF, 8000},          // 8000 x 1000 / 1000; 0xFFFF adds nothing
        {1000, 8000, 500, 8500},             // the extra delay of 0x400D sub 3
        {1000, 1000, 0xFFFF, 5000},          // at least 5000 ms
        {0, 8000, 0xFFFF, 5000},             // no deceleration: no ramp
        {1, 0xFFFFFFFF, 0xFFFF, 60000},      // a product beyond 32 bits is not wrapped, and bounded
        {5000000, 0xFFFFFFFF, 0xFFFF, 858993}, // 0xFFFFFFFF x 1000 / 5000000 without wrapping ...
    };
    for (const auto& row : cases)
    {
        const uint32_t expected = row.limit > 60000 ? 60000 : row.limit;
        EXPECT_EQ(QuickStopLimit(row.deceleration, row.velocity, row.extraDelay), expected)
            << row.deceleration << " " << row.velocity << " " << row.extraDelay;
    }
}

TEST_F(GatewayKMXtoDektTest, EmptyWaitReadsNothingAndAWaitThatNeverEndsTimesOut)
{
    EXPECT_TRUE(m_gateway.WaitForAxisState(&m_dcs, kHandle, 0, 0, {}, nullptr));
    EXPECT_TRUE(m_dcs.Calls().empty());
    CErrorInfo errorInfo;
    const uint64_t start = m_clock.Now();
    EXPECT_FALSE(m_gateway.WaitForAxisState(&m_dcs, kHandle, 0, 1, {0x27}, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x1000000Bu);
    EXPECT_GE(m_clock.Now() - start, 5000u);
    EXPECT_LE(m_clock.Now() - start, 5200u);
}

TEST_F(GatewayKMXtoDektTest, DisableStateByTheAxisState)
{
    const struct
    {
        uint16_t statusword;
        bool ok;
        bool writes;
    } cases[] = {{0x0008, true, false}, {0x0040, true, false}, {0x0027, true, true}, {0x0000, false, false},
                 {0x000F, false, false}};
    for (const auto& row : cases)
    {
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x6841, 0, row.statusword);
        CErrorInfo errorInfo;
        EXPECT_EQ(m_gateway.SetAxisDisableState(&m_dcs, kHandle, 0, 1, &errorInfo) != 0, row.ok) << row.statusword;
        EXPECT_EQ(m_dcs.WritesTo(0x6840, 0).empty(), !row.writes) << row.statusword;
        if (!row.ok)
        {
            EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
        }
    }
}

TEST_F(GatewayKMXtoDektTest, RebootWaitOverEtherCatReadsTheAlStatusCodeAndRequestsPreOperational)
{
    m_dcs.m_stackName = "EtherCAT-CoE";
    CCommandRoot command;
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_gateway.WaitForDeviceReboot(&command, &m_dcs, kHandle, 0, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    const auto reads = m_dcs.CallsOf(0x70050);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front().index, 0x0134);
    const auto esm = m_dcs.CallsOf(0x70061);
    ASSERT_EQ(esm.size(), 1u);
    EXPECT_EQ(esm.front().size, 2u);
    EXPECT_TRUE(m_dcs.CallsOf(0x70010).empty());
    EXPECT_TRUE(m_dcs.m_onlyDektCommands);
}
