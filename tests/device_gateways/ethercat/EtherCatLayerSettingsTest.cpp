// The layer settings of a device command reach every telegram the Kora4, Kora3 and Soriv EtherCAT
// gateways run for it: the gateways give their pre-built telegrams a command's settings only when
// they differ from the ones given before, so every change (a value, the lock owner, a set more or
// less) must still reach the protocol stack layer, and the command's own device-layer set never.
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"
#include "tests/family_gateways/LayerSettingsSteps.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint8_t kDeviceNodeId = 200;

TEST(EtherCatLayerSettings, EachChangeReachesEveryTelegramOfTheCommand)
{
    for (const SEtherCatFamily* family : kEtherCatFamilies)
    {
        SCOPED_TRACE(family->name);
        CEtherCatObjectReader reader;
        reader.Use(*family);
        reader.Slave().m_objects[{0x1018, 1}] = {0xFB, 0x00, 0x00, 0x00};
        std::vector<LayerSettingsSteps::SReceived> received;
        reader.Manager().m_beforeRun = [&](const CCommandRoot& command) {
            received.emplace_back().Take(command);
        };
        int step = 0;
        for (const LayerSettingsSteps::SStep& expected : LayerSettingsSteps::Steps())
        {
            SCOPED_TRACE(step++);
            CLayerParameterStack stack;
            stack.SetLockOwner(expected.owner);
            LayerSettingsSteps::AddNodeSet(stack, Layer::Device, kDeviceNodeId);
            for (const uint8_t nodeId : expected.deviceNodeIds)
            {
                LayerSettingsSteps::AddNodeSet(stack, Layer::Protocol, nodeId);
            }
            auto command = family->makeCommand(family->readObject);
            CEtherCatObjectReader::Set(*command, 0, uint16_t{0x1018});
            CEtherCatObjectReader::Set(*command, 1, uint8_t{1});
            CEtherCatObjectReader::Set(*command, 2, uint32_t{4});
            command->SetLayerParameterStack(stack);
            received.clear();
            ASSERT_TRUE(reader.Run(*command, 1).ok);
            // The request, its poll and the release of the locks.
            ASSERT_GE(received.size(), 3u);
            for (const LayerSettingsSteps::SReceived& telegram : received)
            {
                EXPECT_EQ(telegram.owner, expected.owner);
                EXPECT_EQ(telegram.nodeIds, expected.deviceNodeIds);
            }
        }
    }
}
}
