#include "protocol/GatewayPStoI.h"

#include "SerialTestLink.h"
#include "tests/protocol/ZeltoSerialV2FrameBytes.h"
#include "protocol/Command_PS_InfoteamSerial.h"
#include "protocol/Command_PS_ZeltoSerialV1.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"
#include "protocol/GatewayInfoteamSerialToRS232.h"
#include "protocol/GatewayZeltoSerialV1ToRS232.h"
#include "protocol/GatewayZeltoSerialV2ToRS232.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int kKeepLock = 4;

using serialtest::Frame;

// A manager of some other layer than the interface layer.
class CProtocolLayerManager : public CLayerManagerBase
{
public:
    CProtocolLayerManager() { m_layer = Layer::Protocol; }
};

void AddLayerSet(CCommandRoot& command, int layer)
{
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(layer);
    command.GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
}

class GatewayPStoI : public ::testing::Test
{
protected:
    CScriptedInterfaceManager& Manager() { return *static_cast<CScriptedInterfaceManager*>(m_link->GetManager()); }

    std::unique_ptr<CSerialTestLink> m_link = MakeSerialTestLink(ELinkKind::Scripted);
    CGatewayZeltoSerialV2ToRS232 m_gateway;
};
}

// A command of another layer, or a lower-layer object of another layer, is refused untouched; an
// id that no handler takes fails as not supported.
TEST_F(GatewayPStoI, RefusesOtherLayersAndUnknownIds)
{
    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
    command.SetLayer(Layer::Device);
    EXPECT_EQ(m_gateway.ProcessCommand(&command, m_link->GetManager(), m_link->GetHandle(), 0), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);

    command.SetLayer(Layer::Protocol);
    CProtocolLayerManager protocolManager;
    EXPECT_EQ(m_gateway.ProcessCommand(&command, &protocolManager, m_link->GetHandle(), 0), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_TRUE(Manager().m_writes.empty());

    // Without the layer below nothing is done, so the probe for support finds nothing.
    EXPECT_EQ(m_gateway.ProcessCommand(&command, nullptr, 0, 0), 0);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);

    CGatewayZeltoSerialV1ToRS232 v1;
    CGatewayInfoteamSerialToRS232 infoteam;
    CCommand_PS_ZeltoSerialV2 unknown(CCommand_PS_ZeltoSerialV2::kProtocol);
    for (CGateway* gateway : std::initializer_list<CGateway*>{&m_gateway, &v1, &infoteam})
    {
        unknown.SetCommand("Unknown", Layer::Protocol, 0x00030003);
        EXPECT_EQ(ExecuteOnLink(unknown, *gateway, *m_link, 100), 0x10000010u);
    }
}

// The interface commands run under the lock owner of the protocol-stack command and see its
// layer settings, without the protocol layer's own set when that comes first.
TEST_F(GatewayPStoI, InterfaceCommandsCarryTheLayerSettingsAboveTheProtocolLayer)
{
    struct SCase
    {
        std::vector<int> layers;
        size_t setsSeen;
        int firstLayerSeen;
    };
    const SCase cases[] = {{{Layer::Protocol, Layer::Device}, 1, Layer::Device},
                           {{Layer::Device, Layer::Application}, 2, Layer::Device},
                           {{}, 0, 0}};
    for (const SCase& testCase : cases)
    {
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        command.GetLayerParameterStack()->SetLockOwner(4711);
        for (const int layer : testCase.layers)
        {
            AddLayerSet(command, layer);
        }
        m_link->Play({{0, Frame(0x10, {})}});
        EXPECT_EQ(ExecuteOnLink(command, m_gateway, *m_link, 100), 0u);
        EXPECT_EQ(Manager().m_lastOwner, 4711u);
        EXPECT_EQ(Manager().m_lastSetCount, testCase.setsSeen);
        EXPECT_EQ(Manager().m_lastFirstLayer, testCase.firstLayerSeen);
    }
}

// A read delivers no more than asked; a read that comes up short delivers what came, with its
// count, although it failed.
TEST_F(GatewayPStoI, ReadsDeliverAtMostTheCountAsked)
{
    m_link->Play({{0, {1, 2, 3, 4, 5, 6}}});
    uint32_t written = 0;
    CErrorInfo errorInfo;
    const uint8_t request = 0x99;
    ASSERT_TRUE(m_gateway.I_WriteData(m_link->GetManager(), m_link->GetHandle(), 0, &request, 1, &written, &errorInfo));
    EXPECT_EQ(written, 1u);
    uint8_t buffer[8] = {};
    uint32_t read = 0;
    EXPECT_TRUE(m_gateway.I_ReadData(m_link->GetManager(), m_link->GetHandle(), 0, buffer, 4, 4, &read, &errorInfo));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    EXPECT_FALSE(m_gateway.I_ReadData(m_link->GetManager(), m_link->GetHandle(), 0, buffer, 4, 4, &read, &errorInfo));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[1], 6);
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x21000002u);
}

// A clone is a gateway of the same leaf with the same settings and stamp.
TEST_F(GatewayPStoI, ClonesKeepClassSettingsAndStamp)
{
    CGatewayZeltoSerialV1ToRS232 v1;
    CGatewayInfoteamSerialToRS232 infoteam;
    const std::pair<CGateway*, const char*> leaves[] = {{&m_gateway, "GatewayZeltoSerialV2ToRS232"},
                                                        {&v1, "GatewayZeltoSerialV1ToRS232"},
                                                        {&infoteam, "GatewayInfoteamSerialToRS232"}};
    for (const auto& [leaf, producer] : leaves)
    {
        ASSERT_TRUE(leaf->AddParameterText("Setting", ""));
        ASSERT_TRUE(leaf->SetParameterText("Setting", "Value"));
        const std::unique_ptr<CGateway> clone = leaf->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(*leaf));
        CStdStr text;
        EXPECT_TRUE(clone->GetParameterText("Setting", text));
        EXPECT_EQ(text, "Value");
        EXPECT_TRUE(clone->GetProducerName(text));
        EXPECT_EQ(std::string(text), std::string(producer));
        EXPECT_EQ(clone->GetUpperLayer(), Layer::Protocol);
        EXPECT_EQ(clone->GetLowerLayer(), Layer::Interface);
    }
}

// With "KeepLock" set the owner keeps the gateway lock: its next command runs at once, another
// owner's command waits until the owner's abort command releases it.
TEST(GatewayPStoIConcurrency, KeepLockHoldsOtherOwnersUntilTheAbort)
{
    const auto link = MakeSerialTestLink(ELinkKind::Scripted);
    CGatewayZeltoSerialV2ToRS232 gateway;
    link->Play({{0, Frame(0x10, {})}, {0, Frame(0x11, {})}, {0, Frame(0x12, {})}});
    const auto runAs = [&](uint32_t owner, uint32_t commandId, uint8_t keepLock) {
        CCommand_PS_ZeltoSerialV2 command(commandId);
        command.GetLayerParameterStack()->SetLockOwner(owner);
        command.SetParameterData(kKeepLock, &keepLock, 1);
        const uint32_t code = ExecuteOnLink(command, gateway, *link, 100);
        return std::make_pair(code, command.GetKeepLock());
    };
    EXPECT_EQ(runAs(101, CCommand_PS_ZeltoSerialV2::kProtocol, 1), std::make_pair(0u, 1));
    EXPECT_EQ(runAs(101, CCommand_PS_ZeltoSerialV2::kProtocol, 1), std::make_pair(0u, 1)) << "the owner passes";

    auto other = std::async(std::launch::async, [&] { return runAs(202, CCommand_PS_ZeltoSerialV2::kProtocol, 0); });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(runAs(101, CCommand_PS_ZeltoSerialV2::kAbortProtocol, 0), std::make_pair(0u, 0));
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(other.get(), std::make_pair(0u, 0));
}

// The same on the typed InfoteamSerial exchange and the ZeltoSerialV1 protocol: their abort
// commands release the lock; V1's SendFrame never keeps it.
TEST(GatewayPStoIConcurrency, KeepLockOfTheOtherProtocols)
{
    const auto link = MakeSerialTestLink(ELinkKind::Scripted);
    CGatewayInfoteamSerialToRS232 infoteam;
    CGatewayZeltoSerialV1ToRS232 v1;
    struct SCase
    {
        CGateway* gateway;
        std::function<std::unique_ptr<CCommandRoot>(uint32_t)> make;
        uint32_t keepingId;
        int keepLockIndex;
        uint32_t abortId;
        std::vector<SDeviceStep> device;
    };
    const Bytes emptyAnswer = {0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Len-1 0, two zero data bytes and the CRC over OpCode, Len-1 and the swapped word.
    const uint16_t v1Crc = ReferenceXmodem({0x10, 0x00, 0x00, 0x00});
    const Bytes v1Answer = {0x00, 0x00, 0x00, uint8_t(v1Crc), uint8_t(v1Crc >> 8)};
    const SCase cases[] = {
        {&infoteam, [](uint32_t id) { return std::make_unique<CCommand_PS_InfoteamSerial>(id); },
         CCommand_PS_InfoteamSerial::kTypedProtocol, 7, CCommand_PS_InfoteamSerial::kAbortProtocol,
         {{0, emptyAnswer}, {0, {}}}},
        {&v1, [](uint32_t id) { return std::make_unique<CCommand_PS_ZeltoSerialV1>(id); },
         CCommand_PS_ZeltoSerialV1::kProtocol, 4, CCommand_PS_ZeltoSerialV1::kAbortProtocol,
         {{0, {'O'}}, {0, {'O', 0x10}}, {0, v1Answer}, {0, {}}}},
    };
    for (const SCase& testCase : cases)
    {
        link->Play(testCase.device);
        const auto keeping = testCase.make(testCase.keepingId);
        keeping->GetLayerParameterStack()->SetLockOwner(101);
        const uint8_t keepLock = 1;
        keeping->SetParameterData(testCase.keepLockIndex, &keepLock, 1);
        EXPECT_EQ(ExecuteOnLink(*keeping, *testCase.gateway, *link, 100), 0u);
        EXPECT_EQ(keeping->GetKeepLock(), 1);

        const auto abort = testCase.make(testCase.abortId);
        abort->GetLayerParameterStack()->SetLockOwner(101);
        EXPECT_EQ(ExecuteOnLink(*abort, *testCase.gateway, *link, 100), 0u);
        EXPECT_EQ(abort->GetKeepLock(), 0);
        EXPECT_FALSE(testCase.gateway->CheckLock(keeping.get()));
    }

    link->Play({{0, {'O'}}, {0, {'O'}}});
    CCommand_PS_ZeltoSerialV1 send(CCommand_PS_ZeltoSerialV1::kSendFrame);
    send.GetLayerParameterStack()->SetLockOwner(101);
    EXPECT_EQ(ExecuteOnLink(send, v1, *link, 100), 0u);
    EXPECT_EQ(send.GetKeepLock(), 0);
}
