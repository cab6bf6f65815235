// The interface "USB": one port template per USB driver in the order FTD2xx, HID, MCP, CDC (the
// last three without a route yet list no port), and the renewal of the port names, which empties
// the USB device cache first. The bridge device sits in a fixture USB tree and in the stand-in
// bridge library's list.
#include "interface/Interface_USB.h"

#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/UsbTree.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "support/StandinFtdiDevices.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/usb/SysfsFixture.h"

#include <gtest/gtest.h>

TEST(InterfaceUsb, FourTemplatesAndPortNamesRenewedFromAnEmptiedCache)
{
    CTemporarySettingsRoot root;
    CSysfsFixture tree;
    CStandinFtdiDevices devices;
    ClearIgnoreSerialNumberDevices();
    tree.AddBus(1, 4);
    tree.AddDevice("1-2", 1, 2, "0403", "6001", "FT12AB34");
    devices.AddScriptedDevice("FT12AB34", 0x21, "0403:6001", "");
    CUsbDeviceInfoHandling cache;
    CInterface_USB usb;
    usb.SetInterfaceName("USB");
    // Without the cache nothing can be listed.
    EXPECT_FALSE(usb.UpdatePortNames(nullptr));
    usb.SetDeviceInfoHandling(&cache);
    ASSERT_TRUE(usb.InitPorts(nullptr));
    std::vector<CStdStr> drivers;
    std::vector<std::vector<CStdStr>> names;
    for (const auto& port : usb.GetPortTemplates())
    {
        CStdStr driverName;
        port->GetDeviceFilter(&driverName, nullptr);
        drivers.push_back(driverName);
        names.emplace_back();
        port->GetPortNames(&names.back(), nullptr);
    }
    EXPECT_EQ(drivers, (std::vector<CStdStr>{"FTD2xx", "HID", "MCP", "CDC"}));
    EXPECT_EQ(names, (std::vector<std::vector<CStdStr>>{{"USB0"}, {}, {}, {}}));

    // A second bridge comes; then the first goes. A port template's renewal keeps the gone one's
    // name; the interface's renewal starts from an emptied cache and the second becomes USB0.
    devices.AddScriptedDevice("FT99ZZ00", 0x22, "0403:6001", "");
    GetUsbTree().Invalidate();
    ASSERT_TRUE(usb.GetPortTemplates().front()->UpdatePortNames(nullptr));
    devices.Remove("FT12AB34");
    tree.Remove("1-2");
    GetUsbTree().Invalidate();
    ASSERT_TRUE(usb.GetPortTemplates().front()->UpdatePortNames(nullptr));
    std::vector<CStdStr> kept;
    cache.GetPortNames(CFtd2xxDeviceInfo(), kept);
    EXPECT_EQ(kept, (std::vector<CStdStr>{"USB0", "USB1"}));
    ASSERT_TRUE(usb.UpdatePortNames(nullptr));
    std::vector<CStdStr> renewed;
    cache.GetPortNames(CFtd2xxDeviceInfo(), renewed);
    EXPECT_EQ(renewed, std::vector<CStdStr>{"USB0"});
    EXPECT_EQ(cache.FindDeviceInfo("USB0")->GetSerialNumber(), "FT99ZZ00");
}
