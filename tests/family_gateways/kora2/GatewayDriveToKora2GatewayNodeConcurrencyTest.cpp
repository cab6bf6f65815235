// A Kora2 node reached through a Kora2 gateway device: the time-out the drive gateway carries to
// the gateway device goes there by the node its commands name, while another user of the same
// handle, in another thread, goes on addressing the handle's own node.
#include "tests/family_gateways/CommandHandOver.h"
#include "tests/family_gateways/kora2/Kora2TestSupport.h"

#include <thread>

namespace
{
using D = CScriptedKora2Dcs;

constexpr uint8_t kNode = 5;
constexpr uint8_t kGatewayNode = 9;
}

TEST(GatewayDriveToKora2GatewayNodeConcurrency, TheTimeoutGoesToTheGatewayNodeWhileTheHandleKeepsItsNode)
{
    D dcs;
    dcs.m_layerSettings["NodeId"] = kNode;
    dcs.m_layerSettings["GatewayNodeId"] = kGatewayNode;
    dcs.SetValue<uint16_t>(0x2005, 0, 300);
    dcs.SetValue<uint16_t>(0x6041, 0, 0x0437);
    CCommandHandOver handOver;
    dcs.m_beforeAnswer = [&handOver](const D::SCall&) { handOver.Hold(); };

    // Another gateway on the same handle, as a second virtual device has, runs a command while
    // the drive gateway's first access to the gateway device is under way.
    uint8_t handleNodeDuring = 0;
    uint16_t neighbourNode = 0;
    std::thread neighbour([&] {
        if (!handOver.AwaitHeld())
        {
            return;
        }
        dcs.GetLayerParameter(Layer::Device, D::kHandle, "NodeId", &handleNodeDuring, 1, nullptr);
        CGatewayDriveToKora2 other;
        auto command = Kora2Test::MakeKmxCommand(0x90001);
        command->SetGateway(&other);
        command->Execute(&dcs, D::kHandle, 0);
        command->SetGateway(nullptr);
        const std::vector<D::SCall> calls = dcs.Calls();
        neighbourNode = calls.empty() ? 0 : calls.back().nodeId;
        handOver.Release();
    });
    CGatewayDriveToKora2 gateway;
    EXPECT_EQ(gateway.WriteIfDifferent(&dcs, D::kHandle, 0, 800), 1);
    neighbour.join();

    EXPECT_EQ(handleNodeDuring, kNode) << "the handle's node id never changes";
    EXPECT_EQ(neighbourNode, kNode) << "another user of the handle still reaches its node";
    // The neighbour's command was answered first, while the gateway's read was held.
    const std::vector<D::SCall> calls = dcs.Calls();
    ASSERT_GE(calls.size(), 3U);
    for (size_t position = 1; position < calls.size(); ++position)
    {
        EXPECT_EQ(calls[position].nodeId, kGatewayNode) << "call " << position;
    }
    EXPECT_EQ(dcs.ValueOf(0x2005, 0), 800U);
    EXPECT_EQ(dcs.m_layerSettings["NodeId"], kNode);
}
