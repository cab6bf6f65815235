// A test fixture for a USB port over the stand-in of a USB node (support/UsbNodeStandin.h): a
// settings store of its own, the stand-in, the device-info cache of the test's instance key and
// the template port that lists through it; a test plugs its node and opens a copy of the port.
#pragma once

#include "drivers/ports/Port_USB.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "support/UsbNodeStandin.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUsbNodePortTest : public ::testing::Test
{
protected:
    explicit CUsbNodePortTest(int32_t instanceKey) : m_instanceKey(instanceKey) {}

    void SetUp() override
    {
        ClearIgnoreSerialNumberDevices();
        m_cache.SetInstanceKey(m_instanceKey);
        ListThroughTheCache(m_template);
    }

    // The port lists its devices through the fixture's cache, under the interface "USB".
    void ListThroughTheCache(CPort_USB& port)
    {
        port.SetDeviceInfoHandling(&m_cache);
        port.SetInterfaceName("USB");
    }

    // The node of the kind and ids plugged in at 1-2 and the template given the gateway; then an
    // open copy of the port USB0.
    std::unique_ptr<CPortBase> PlugAndOpen(CUsbNodeStandin::EKind kind, const char* vendorId, const char* productId,
                                           const char* gateway, const std::vector<std::string>& arguments)
    {
        EXPECT_TRUE(m_standin.Plug(kind, "1-2", vendorId, productId, arguments));
        EXPECT_TRUE(m_template.InitGateway(gateway, nullptr));
        std::unique_ptr<CPortBase> port = m_template.Clone();
        CErrorInfo errorInfo;
        EXPECT_TRUE(port->OpenPort("USB0", &errorInfo)) << std::hex << errorInfo.GetErrorCode();
        return port;
    }

    CTemporarySettingsRoot m_root;
    CUsbNodeStandin m_standin;
    CUsbDeviceInfoHandling m_cache;
    CPort_USB m_template;

private:
    int32_t m_instanceKey;
};
