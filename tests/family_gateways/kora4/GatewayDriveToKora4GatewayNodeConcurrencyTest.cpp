// A Kora4 node reached through a CAN gateway device: what the drive gateway sends to the gateway
// device (the interface time-out, the communication cleanup) addresses it by the node the
// commands carry, while another user of the same handle, in another thread, goes on addressing
// the handle's own node.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "kmx/Command_KMX_Firmware.h"
#include "tests/family_gateways/CommandHandOver.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
constexpr uint32_t kHandle = CScriptedKora4Dcs::kHandle;
constexpr uint8_t kNode = 5;
constexpr uint8_t kGatewayNode = 1;
constexpr uint16_t kRs232Timeout = 0x2005;

int CleanupCommunication(CGatewayDriveToKora4& gateway, CScriptedKora4Dcs& dcs)
{
    CCommand_KMX_Firmware command(0x70011);
    const uint32_t cleanupCanPassive = 1;
    command.SetParameterData(0, &cleanupCanPassive, sizeof(cleanupCanPassive));
    command.SetGateway(&gateway);
    const int result = command.Execute(&dcs, kHandle, 0);
    command.SetGateway(nullptr);
    return result;
}
}

TEST(GatewayDriveToKora4GatewayNodeConcurrency, TheGatewayNodeGoesWithTheCommandsAndNeverThroughTheHandle)
{
    const struct
    {
        const char* what;
        std::function<int(CGatewayDriveToKora4&, CScriptedKora4Dcs&)> run;
        // The gateway device's RS232 time-out afterwards.
        uint32_t timeout;
    } cases[] = {
        {"interface time-out",
         [](CGatewayDriveToKora4& gateway, CScriptedKora4Dcs& dcs) {
             return gateway.WriteIfDifferent(&dcs, kHandle, 0, 800);
         },
         800},
        {"communication cleanup", CleanupCommunication, 300},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        CScriptedKora4Dcs dcs;
        dcs.m_handleNodeId = kNode;
        dcs.m_gatewayNodeId = kGatewayNode;
        dcs.SetValue<uint16_t>(kRs232Timeout, 0, 300);
        // The gateway device reports CAN in error passive, so that the cleanup resets its fault.
        dcs.SetValue<uint8_t>(0x1003, 0, 1);
        dcs.SetValue<uint32_t>(0x1003, 1, 0x8120);
        dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
        dcs.SetValue<uint16_t>(0x6040, 0, 0);
        CCommandHandOver handOver;
        dcs.m_intercept = [&handOver](CCommandRoot&) {
            handOver.Hold();
            return false;
        };

        // Another gateway on the same handle, as a second virtual device has, runs a read while
        // the drive gateway's first command to the gateway device is under way.
        uint8_t handleNodeDuring = 0;
        uint8_t neighbourNode = 0;
        std::thread neighbour([&] {
            if (!handOver.AwaitHeld())
            {
                return;
            }
            dcs.GetLayerParameter(Layer::Device, kHandle, "NodeId", &handleNodeDuring, 1, nullptr);
            CGatewayKMXtoKora4 other;
            uint16_t value = 0;
            other.ReadObjectUInt16(&dcs, kHandle, 0, kRs232Timeout, 0, &value, nullptr);
            neighbourNode = dcs.Calls().back().nodeId;
            handOver.Release();
        });
        CGatewayDriveToKora4 gateway;
        EXPECT_EQ(testCase.run(gateway, dcs), 1);
        neighbour.join();

        EXPECT_EQ(handleNodeDuring, kNode) << "the handle's node id never changes";
        EXPECT_EQ(neighbourNode, kNode) << "another user of the handle still reaches its node";
        // The neighbour's read came second, while the first was held.
        ASSERT_GE(dcs.Calls().size(), 3U);
        for (size_t position = 0; position < dcs.Calls().size(); ++position)
        {
            if (position != 1)
            {
                EXPECT_EQ(dcs.Calls()[position].nodeId, kGatewayNode) << "call " << position;
            }
        }
        EXPECT_EQ(dcs.ValueOf(kRs232Timeout, 0), testCase.timeout);

        // Afterwards the gateway's commands address the handle's node again.
        EXPECT_EQ(dcs.m_handleNodeId, kNode);
        dcs.ClearCalls();
        uint16_t value = 0;
        EXPECT_EQ(gateway.ReadObjectUInt16(&dcs, kHandle, 0, kRs232Timeout, 0, &value, nullptr), 1);
        ASSERT_EQ(dcs.Calls().size(), 1U);
        EXPECT_EQ(dcs.Calls()[0].nodeId, kNode);
    }
}
