// A Kora2 node reached through a Kora4 gateway device: the DCS manager opens it
// on a "CANopen" stack whose lower end is the gateway's DCS handle, its
// commands go down that route to the gateway device's serial answers (a
// scripted protocol stack manager), and the handles of the route follow the
// gateway's: the same stack as the gateway's is refused, and closing the
// gateway closes the node first.
#include "tests/support/FakeProtocolStackManager.h"

#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora2.h"
#include "device/DeviceCommandSetManager.h"
#include "protocol/ProtocolStackManager.h"

#include <gtest/gtest.h>

namespace {
constexpr const char *kV2 = "ZELTO SERIAL V2";
constexpr int32_t kKey = 0x7E53;

class GatewayDeviceRouteTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_manager.AddDeviceProtocolStack("KORA4", "", nullptr));
    auto fake = std::make_unique<CFakeProtocolStackManager>(kKey);
    m_fake = fake.get();
    ASSERT_TRUE(m_manager.AddProtocolStackManager("KORA4", std::move(fake)));
    ASSERT_TRUE(m_manager.AddDeviceProtocolStack("KORA4", kV2, nullptr));
    // The scripted manager numbers its handles without the key's registry: a
    // first handle keeps the gateway's PS handle apart from the one the node
    // gets there.
    ASSERT_TRUE(m_manager.CloseDevice(
        m_manager.OpenDevice("KORA4", kV2, "RS232", "/dev/ttyS8", nullptr),
        nullptr));
    m_gateway =
        m_manager.OpenDevice("KORA4", kV2, "RS232", "/dev/ttyS9", nullptr);
    ASSERT_NE(m_gateway, 0u);
    ASSERT_TRUE(m_manager.AddDeviceGatewayProtocolStack("KORA2", "CANopen",
                                                        "KORA4", kV2, nullptr));
  }

  uint32_t OpenNode(CErrorInfo *errorInfo = nullptr) {
    const uint32_t node = m_manager.OpenDeviceThroughGateway(
        "KORA2", "CANopen", m_gateway, errorInfo);
    if (node != 0) {
      const uint8_t nodeId = 5;
      EXPECT_TRUE(m_manager.SetLayerParameter(Layer::Device, node, "NodeId",
                                              &nodeId, 1, nullptr));
    }
    return node;
  }

  bool IsOpen(uint32_t handle) {
    CStdStr name;
    return m_manager.GetDeviceName(handle, &name, nullptr);
  }

  CDeviceCommandSetManager m_manager{kKey};
  CFakeProtocolStackManager *m_fake = nullptr;
  uint32_t m_gateway = 0;
};
} // namespace

TEST_F(GatewayDeviceRouteTest,
       ANodeCommandReachesTheGatewayDeviceAndBringsItsAnswerBack) {
  const uint32_t node = OpenNode();
  ASSERT_NE(node, 0u);
  // The gateway device's answer to its expedited read of the node's object.
  m_fake->m_answers.push_back({0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44});
  const size_t executedBefore = m_fake->m_executed.size();

  CCommand_DCS_Kora2 read(0x20010);
  const uint16_t index = 0x1018;
  const uint8_t subIndex = 1;
  const uint32_t length = 4;
  read.SetParameterData(0, &index, sizeof(index));
  read.SetParameterData(1, &subIndex, sizeof(subIndex));
  read.SetParameterData(3, &length, sizeof(length));
  ASSERT_TRUE(m_manager.ExecuteCommand(&read, node, 0));
  uint32_t value = 0;
  ASSERT_TRUE(read.GetReturnParameterData(1, &value, sizeof(value)));
  EXPECT_EQ(value, 0x44332211u);
  EXPECT_GT(m_fake->m_executed.size(), executedBefore);
}

TEST_F(GatewayDeviceRouteTest, TheRouteNamesItsGatewayAndItsStack) {
  const uint32_t node = OpenNode();
  ASSERT_NE(node, 0u);
  uint32_t gateway = 0;
  ASSERT_TRUE(m_manager.GetGatewayDeviceHandle(node, &gateway, nullptr));
  EXPECT_EQ(gateway, m_gateway);
  EXPECT_TRUE(m_manager.IsSubDeviceHandle(m_gateway, node));
  EXPECT_FALSE(m_manager.IsSubDeviceHandle(node, m_gateway));
  CStdStr stack;
  ASSERT_TRUE(m_manager.GetProtocolStackName(node, &stack, nullptr));
  EXPECT_EQ(stack, "CANopen");

  // The gateway itself is not behind a device; the node has no interface
  // handle.
  CErrorInfo error;
  EXPECT_FALSE(m_manager.GetGatewayDeviceHandle(m_gateway, &gateway, &error));
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::kInternal);
  uint32_t interfaceHandle = 0;
  EXPECT_FALSE(m_manager.GetInterfaceHandle(node, &interfaceHandle, &error));
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::kInternal);
  EXPECT_FALSE(m_manager.IsOnInterfaceHandle(1, node));
}

TEST_F(GatewayDeviceRouteTest,
       OpeningThroughAGatewayRefusesWhatCannotBeCarried) {
  ASSERT_TRUE(m_manager.AddDeviceProtocolStack("KORA2", kV2, nullptr));
  const struct {
    const char *device;
    const char *stack;
    uint32_t gateway;
    uint32_t code;
  } cases[] = {
      // The stack the gateway device is reached by.
      {"KORA2", kV2, m_gateway, ErrorCode::kBadDeviceHandle},
      {"KORA2", "CANopen", 0x30999, ErrorCode::kInternal},
      {"LUMO", "CANopen", m_gateway, ErrorCode::kBadDeviceName},
      {"KORA2", "EtherCAT-CoE", m_gateway, ErrorCode::kBadProtocolStackName},
  };
  for (const auto &item : cases) {
    CErrorInfo error;
    EXPECT_EQ(m_manager.OpenDeviceThroughGateway(item.device, item.stack,
                                                 item.gateway, &error),
              0u)
        << item.device << " " << item.stack;
    EXPECT_EQ(error.GetErrorCode(), item.code)
        << item.device << " " << item.stack;
  }
}

TEST_F(GatewayDeviceRouteTest, ClosingTheGatewayClosesItsNodesFirst) {
  const uint32_t first = OpenNode();
  ASSERT_NE(first, 0u);
  uint32_t firstPsHandle = 0;
  ASSERT_TRUE(m_manager.GetProtocolStackHandle(first, &firstPsHandle, nullptr));

  // Closing a node leaves the gateway open, and a node can be opened again.
  ASSERT_TRUE(m_manager.CloseDevice(first, nullptr));
  EXPECT_TRUE(IsOpen(m_gateway));
  const uint32_t second = OpenNode();
  ASSERT_NE(second, 0u);

  ASSERT_TRUE(m_manager.CloseDevice(m_gateway, nullptr));
  EXPECT_FALSE(IsOpen(second));
  EXPECT_FALSE(IsOpen(m_gateway));
  // Nothing of the route is left in the protocol stack layer either.
  CProtocolStackManager stacks(kKey);
  EXPECT_TRUE(stacks.IsEmpty());
  EXPECT_TRUE(m_manager.IsEmpty());
}

TEST_F(GatewayDeviceRouteTest,
       TheNodesProtocolStackHandleLeadsToTheGatewayDevice) {
  const uint32_t node = OpenNode();
  ASSERT_NE(node, 0u);
  uint32_t psHandle = 0;
  ASSERT_TRUE(m_manager.GetProtocolStackHandle(node, &psHandle, nullptr));
  uint32_t gatewayPsHandle = 0;
  ASSERT_TRUE(
      m_manager.GetProtocolStackHandle(m_gateway, &gatewayPsHandle, nullptr));
  CProtocolStackManager *stacks = nullptr;
  ASSERT_TRUE(m_manager.FindProtocolStackManager("KORA2", "CANopen", &stacks));

  uint32_t below = 0;
  ASSERT_TRUE(stacks->GetGatewayDeviceHandle(psHandle, &below, nullptr));
  EXPECT_EQ(below, m_gateway);
  EXPECT_TRUE(stacks->IsGatewayDeviceHandle(m_gateway, psHandle));
  ASSERT_TRUE(
      stacks->GetGatewayDeviceProtocolStackHandle(psHandle, &below, nullptr));
  EXPECT_EQ(below, gatewayPsHandle);
  CStdStr name;
  ASSERT_TRUE(stacks->GetDeviceName(psHandle, &name, nullptr));
  EXPECT_EQ(name, "KORA4");

  std::vector<CStdStr> names;
  ASSERT_TRUE(stacks->GetGatewayProtocolStackNameSelection(&names, nullptr));
  EXPECT_EQ(names, std::vector<CStdStr>{"CANopen"});
  ASSERT_TRUE(stacks->GetDeviceNameSelection("CANopen", &names, nullptr));
  EXPECT_EQ(names, std::vector<CStdStr>{"KORA4"});

  // What belongs to a handle on an interface is refused, and the look-up by
  // names tells how far it came.
  CErrorInfo error;
  EXPECT_FALSE(stacks->GetInterfaceName(psHandle, &name, &error));
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::kInternal);
  const struct {
    const char *stack;
    const char *device;
    uint32_t code;
  } lookUps[] = {
      {"EtherCAT-CoE", "KORA4", ErrorCode::kBadProtocolStackName},
      {"CANopen", "KORA P", ErrorCode::kBadDeviceName},
  };
  for (const auto &item : lookUps) {
    uint32_t found = 1;
    EXPECT_FALSE(stacks->FindGatewayProtocolStackHandle(
        item.stack, item.device, nullptr, &found, &error));
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(error.GetErrorCode(), item.code)
        << item.stack << " " << item.device;
  }
}

TEST_F(GatewayDeviceRouteTest, TheNodesTimeoutGoesToTheGatewayDevice) {
  const uint32_t node = OpenNode();
  ASSERT_NE(node, 0u);
  const size_t executedBefore = m_fake->m_executed.size();
  // The scripted manager below the gateway keeps no port settings, so only the
  // gateway device's part is looked at: it is told before its own handle's
  // settings change.
  m_manager.SetProtocolStackSettings(node, 0, 700, false, nullptr);
  EXPECT_GT(m_fake->m_executed.size(), executedBefore);
  uint32_t timeout = 0;
  ASSERT_TRUE(
      m_manager.GetProtocolStackSettings(node, nullptr, &timeout, nullptr));
  EXPECT_EQ(timeout, 700u);
}
