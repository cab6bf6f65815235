// What every kind of gateway device does alike: an NMT service reaches the device's own NMT
// command with the node and the command specifier in the width its inputs have (a width that did
// not fit would cut the values or leave them unset), and an expedited upload gives back the bytes
// the device read and says how many, never zeros in place of an answer without data.
#include "core/error/ErrorCodes.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora2.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora4.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo2.h"
#include "tests/device_gateways/gateway_device/GatewayDeviceDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using namespace GatewayDeviceTests;
using C = CCommand_PS_CANopen;

struct SMember
{
    const char* name;
    std::function<std::unique_ptr<CGateway>()> make;
    uint32_t nmtCommand;
    uint32_t readObjectCommand;
    // The input of the node; the command specifier follows it. Both have this width.
    int nodeInput;
    size_t width;
};

template <class TGateway> std::function<std::unique_ptr<CGateway>()> Maker()
{
    return [] { return std::make_unique<TGateway>(); };
}

const SMember kMembers[] = {
    {"Kora", Maker<CGatewayCANopenToKora>(), 0x0000E, 0x00010, 0, 2},
    {"Kora2", Maker<CGatewayCANopenToKora2>(), 0x2000E, 0x20010, 0, 2},
    {"Kora4", Maker<CGatewayCANopenToKora4>(), 0x70020, 0x70010, 0, 2},
    {"Lumo", Maker<CGatewayCANopenToLumo>(), 0x1000E, 0x10010, 1, 2},
    {"Lumo2", Maker<CGatewayCANopenToLumo2>(), 0x3000E, 0x30010, 1, 1},
};

void UseSettings(CScriptedDeviceLayer& layer)
{
    layer.m_settings["PortNumber"] = {3};
    layer.m_settings["RemoteNetworkId"] = Bytes16(7);
}

TEST(CanThroughGatewayDevices, NmtGoesOutInTheWidthOfTheDevicesInputs)
{
    for (const SMember& member : kMembers)
    {
        SCOPED_TRACE(member.name);
        std::unique_ptr<CGateway> gateway = member.make();
        CScriptedDeviceLayer layer;
        UseSettings(layer);
        CGatewayDeviceDriver driver(*gateway, layer);
        auto command = driver.Make(C::kSendNmtService);
        SetInput<uint8_t>(*command, 0, 0x81);
        SetInput<uint8_t>(*command, 1, 9);
        EXPECT_EQ(driver.Run(*command), 1);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << CGatewayDeviceDriver::ErrorOf(*command);
        const std::vector<SDeviceSent> sent = layer.SentOf(member.nmtCommand);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].inputs.at(member.nodeInput).size(), member.width);
        EXPECT_EQ(sent[0].Value(member.nodeInput), 9u);
        EXPECT_EQ(sent[0].Value(member.nodeInput + 1), 0x81u);
    }
}

TEST(CanThroughGatewayDevices, AnExpeditedUploadGivesTheBytesReadAndTheirCount)
{
    const struct
    {
        DeviceBytes read;
        bool ok;
        uint8_t unused;
        DeviceBytes data;
    } cases[] = {
        {{}, false, 0, {}},
        {{0x42}, true, 3, {0x42, 0, 0, 0}},
        {{0x42, 0x43, 0x44}, true, 1, {0x42, 0x43, 0x44, 0}},
        {{1, 2, 3, 4}, true, 0, {1, 2, 3, 4}},
    };
    for (const SMember& member : kMembers)
    {
        for (const auto& item : cases)
        {
            SCOPED_TRACE(::testing::Message() << member.name << " " << item.read.size());
            std::unique_ptr<CGateway> gateway = member.make();
            CScriptedDeviceLayer layer;
            UseSettings(layer);
            const uint32_t readObject = member.readObjectCommand;
            layer.m_answer = [&](const SDeviceSent& sent) {
                SDeviceAnswer answer;
                if (sent.commandId == readObject)
                {
                    answer.returns[1] = item.read;
                }
                return answer;
            };
            CGatewayDeviceDriver driver(*gateway, layer);
            auto upload = driver.InitiateUpload(0x605, 0x2000, 1);
            ASSERT_EQ(upload->GetStatus() == CommandStatus::Successful, item.ok);
            EXPECT_FALSE(driver.HoldsLock());
            if (!item.ok)
            {
                EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*upload), ErrorCode::kBadDataSizeReceived);
                continue;
            }
            EXPECT_EQ(ReturnOf<uint32_t>(*upload, 1), 1u);
            EXPECT_EQ(ReturnOf<uint32_t>(*upload, 2), 1u);
            EXPECT_EQ(ReturnOf<uint8_t>(*upload, 3), item.unused);
            EXPECT_EQ(ReturnBytesOf(*upload, 6), item.data);
        }
    }
}
}
