// A fixture sysfs tree for the USB device tree: a temporary folder that stands for
// /sys/bus/usb/devices (named by ZELTO_USB_SYSFS_ROOT while the object lives), into which a test
// writes buses, hubs, devices and their interfaces as the kernel lays them out. The process's
// tree is scanned afresh once the fixture comes and once it goes, so that no scan of another
// test's tree is taken for this one.
#pragma once

#include "drivers/usb/UsbTree.h"
#include "drivers/usb/UsbTreeFactory.h"
#include "support/ScopedEnvironmentVariable.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

class CSysfsFixture
{
public:
    CSysfsFixture() : m_root(MakeRoot()), m_variable(CUsbTreeFactory::kRootVariable, m_root)
    {
        GetUsbTree().Invalidate();
    }
    ~CSysfsFixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
        GetUsbTree().Invalidate();
    }
    CSysfsFixture(const CSysfsFixture&) = delete;
    CSysfsFixture& operator=(const CSysfsFixture&) = delete;

    // "usbN" with its root hub's numbers.
    void AddBus(int bus, int ports)
    {
        const std::string name = "usb" + std::to_string(bus);
        Write(name, "busnum", std::to_string(bus));
        Write(name, "devnum", "1");
        Write(name, "maxchild", std::to_string(ports));
        Write(name, "bDeviceClass", "09");
    }

    void AddHub(const std::string& name, int bus, int device, int ports)
    {
        Write(name, "busnum", std::to_string(bus));
        Write(name, "devnum", std::to_string(device));
        Write(name, "maxchild", std::to_string(ports));
        Write(name, "bDeviceClass", "09");
    }

    // A device "B-P.P"; the serial number file only when there is one.
    void AddDevice(const std::string& name, int bus, int device, const char* vendorId, const char* productId,
                   const std::string& serialNumber)
    {
        Write(name, "busnum", std::to_string(bus));
        Write(name, "devnum", std::to_string(device));
        Write(name, "idVendor", vendorId);
        Write(name, "idProduct", productId);
        Write(name, "bDeviceClass", "00");
        if (!serialNumber.empty())
        {
            Write(name, "serial", serialNumber);
        }
    }

    // An interface folder "B-P:C.I" and, below it, the folders of its device node, such as
    // "ttyUSB0/tty/ttyUSB0" or "0003:046D:C077.0001/hidraw/hidraw0" (none when empty).
    void AddInterface(const std::string& name, const std::string& nodeFolders)
    {
        std::filesystem::create_directories(m_root + "/" + name + (nodeFolders.empty() ? "" : "/" + nodeFolders));
    }

    void Remove(const std::string& name) { std::filesystem::remove_all(m_root + "/" + name); }

    const std::string& GetRoot() const { return m_root; }

private:
    static std::string MakeRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelto-sysfs-XXXXXX").string();
        return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }

    void Write(const std::string& name, const char* attribute, const std::string& value)
    {
        std::filesystem::create_directories(m_root + "/" + name);
        std::ofstream(m_root + "/" + name + "/" + attribute) << value << "\n";
    }

    std::string m_root;
    CScopedEnvironmentVariable m_variable;
};
