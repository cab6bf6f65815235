// Sub-devices through the KMX manager: a "QUEL" node opened on "CANopen" behind
// an open "KORA4" gateway handle (whose serial side is the device layer's
// scripted protocol stack manager), the gateway it names, the stack it refuses,
// and closing the sub-devices or the gateway.
#include "KmxManagerTestSupport.h"

#include "core/error/ErrorCodes.h"

#include <gtest/gtest.h>

namespace {
class KmxSubDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The scripted manager numbers its handles without the key's registry: a
    // first handle keeps the gateway's PS handle apart from the one the node
    // gets there.
    ASSERT_TRUE(m_kmx.AddTestCombination("/dev/ttyS8"));
    ASSERT_TRUE(m_kmx.CloseDevice(m_kmx.OpenTestDevice("/dev/ttyS8"), nullptr));
    ASSERT_TRUE(m_kmx.AddTestCombination("/dev/ttyS9"));
    m_gateway = m_kmx.OpenTestDevice("/dev/ttyS9");
    ASSERT_NE(m_gateway, 0u);
    ASSERT_TRUE(m_kmx.AddGatewayProtocolStack("DRIVE 3", "QUEL", "CANopen",
                                              "KORA4", kTestStack, nullptr));
  }

  uint32_t OpenNode(const char *device, const char *stack,
                    CErrorInfo *errorInfo = nullptr) {
    // The manager's own operation, not the test manager's stand-in.
    return m_kmx.CVirtualCommandSet_Manager::OpenSubDevice(
        "DRIVE 3", device, stack, m_gateway, errorInfo);
  }

  bool IsOpen(uint32_t handle) {
    CStdStr name;
    return m_kmx.GetDeviceName(handle, &name, nullptr);
  }

  CTestKmxManager m_kmx{0x4B53};
  uint32_t m_gateway = 0;
};
} // namespace

TEST_F(KmxSubDeviceTest, ANodeBehindTheGatewayNamesItsGateway) {
  CErrorInfo error;
  const uint32_t node = OpenNode("QUEL", "CANopen", &error);
  ASSERT_NE(node, 0u) << std::hex << error.GetErrorCode();
  CStdStr stack;
  ASSERT_TRUE(m_kmx.GetProtocolStackName(node, &stack, nullptr));
  EXPECT_EQ(stack, "CANopen");

  uint32_t gateway = 0;
  ASSERT_TRUE(m_kmx.GetGatewayHandle(node, &gateway, nullptr));
  EXPECT_EQ(gateway, m_gateway);
  // The gateway is not behind one; its lock is free again.
  gateway = 7;
  EXPECT_FALSE(m_kmx.GetGatewayHandle(m_gateway, &gateway, &error));
  EXPECT_EQ(gateway, 0u);
  EXPECT_TRUE(IsOpen(m_gateway));
}

TEST_F(KmxSubDeviceTest,
       ASubDeviceOnTheGatewaysOwnStackOrBehindNoGatewayIsRefused) {
  CErrorInfo error;
  EXPECT_EQ(OpenNode("KORA4", kTestStack, &error), 0u);
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::kBadDeviceHandle);
  EXPECT_EQ(m_kmx.CVirtualCommandSet_Manager::OpenSubDevice(
                "DRIVE 3", "QUEL", "CANopen", 0x40999, &error),
            0u);
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::kHandleNotValid);
  EXPECT_FALSE(m_kmx.CloseSubDevices(0x40999, &error));
  EXPECT_EQ(error.GetErrorCode(), ErrorCode::kHandleNotValid);
}

TEST_F(KmxSubDeviceTest,
       CloseSubDevicesKeepsTheGatewayAndClosingTheGatewayTakesItsNodes) {
  const uint32_t first = OpenNode("QUEL", "CANopen");
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(m_kmx.CloseSubDevices(m_gateway, nullptr));
  EXPECT_FALSE(IsOpen(first));
  EXPECT_TRUE(IsOpen(m_gateway));

  const uint32_t second = OpenNode("QUEL", "CANopen");
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(m_kmx.CloseDevice(m_gateway, nullptr));
  EXPECT_FALSE(IsOpen(second));
  EXPECT_FALSE(IsOpen(m_gateway));
  EXPECT_TRUE(m_kmx.IsEmpty());
}
