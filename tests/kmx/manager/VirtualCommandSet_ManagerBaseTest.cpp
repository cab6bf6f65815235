// The KMX manager's interface class: its layer, key and events source, and the answers of the
// operations that nobody overrides.
#include "kmx/VirtualCommandSet_ManagerBase.h"

#include <gtest/gtest.h>

// Every operation of the interface class answers 0 and leaves out arguments and the error info
// as they were.
TEST(LayerManagerBase, TheKmxInterfaceClassAnswersNothing)
{
    CVirtualCommandSet_ManagerBase manager(7);
    EXPECT_EQ(manager.GetLayerNumber(), 4);
    EXPECT_EQ(manager.GetInstanceKey(), 7);
    EXPECT_NE(manager.GetEventsSource(), nullptr);
    EXPECT_EQ(CVirtualCommandSet_ManagerBase().GetLayerNumber(), 4);

    CErrorInfo errorInfo;
    std::vector<CStdStr> names{"kept"};
    uint32_t value = 0x1234;
    uint32_t other = 0x5678;
    CStdStr text = "kept";
    EXPECT_EQ(manager.OpenDevice("DRIVE 3", "KORA4", "CANopen", "IXXAT", "0", &errorInfo), 0u);
    EXPECT_EQ(manager.OpenSubDevice("DRIVE 3", "KORA4", "CANopen", 0x40001, &errorInfo), 0u);
    EXPECT_FALSE(manager.CloseDevice(0x40001, &errorInfo));
    EXPECT_FALSE(manager.IsEmpty());
    EXPECT_FALSE(manager.GetVirtualDeviceNames(&names));
    EXPECT_FALSE(manager.GetDeviceNameSelection("DRIVE 3", &names, &errorInfo));
    EXPECT_FALSE(manager.FindHandleByNames("DRIVE 3", "KORA4", "CANopen", "IXXAT", "0", &value, &errorInfo));
    EXPECT_FALSE(manager.GetInterfaceSettings("DRIVE 3", "KORA4", "CANopen", "IXXAT", &value, &other, &errorInfo));
    EXPECT_FALSE(manager.GetGatewayHandle(0x40001, &value, &errorInfo));
    EXPECT_FALSE(manager.GetDeviceName(0x40001, &text, &errorInfo));
    EXPECT_FALSE(manager.SetLayerParameter(3, 0x40001, "NodeId", &value, 1, &errorInfo));
    EXPECT_FALSE(manager.GetLayerParameterText(3, 0x40001, "NodeId", &text, &errorInfo));
    EXPECT_FALSE(manager.SetGatewayLockingMode(0x40001, 1));
    EXPECT_EQ(manager.RemoveDeviceManager("DRIVE 3", nullptr), nullptr);
    EXPECT_EQ(manager.CreateInstance(), nullptr);
    EXPECT_EQ(names, std::vector<CStdStr>{"kept"});
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(other, 0x5678u);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
}
