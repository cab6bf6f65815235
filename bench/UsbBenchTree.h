// The fixtures of the benchmarks that reach a device over USB: a sysfs tree with one device, which
// the library reads through ZELTO_USB_SYSFS_ROOT, the settings store beside it, and the stand-in
// bridge library's list of its devices.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench
{
// A fixture USB tree in the folder with one device at 1-3 of these ids (and serial number, when
// given), named to the library by ZELTO_USB_SYSFS_ROOT; the settings store beside it.
inline std::string WriteUsbTree(const std::string& folder, const char* vendorId, const char* productId,
                                const char* serialNumber)
{
    const std::string tree = folder + "/sysfs";
    const auto attribute = [&](const std::string& node, const char* name, const char* value) {
        std::filesystem::create_directories(tree + "/" + node);
        std::ofstream(tree + "/" + node + "/" + name) << value << "\n";
    };
    attribute("usb1", "busnum", "1");
    attribute("usb1", "devnum", "1");
    attribute("usb1", "maxchild", "4");
    attribute("usb1", "bDeviceClass", "09");
    attribute("1-3", "busnum", "1");
    attribute("1-3", "devnum", "2");
    attribute("1-3", "idVendor", vendorId);
    attribute("1-3", "idProduct", productId);
    attribute("1-3", "bDeviceClass", "00");
    if (serialNumber != nullptr)
    {
        attribute("1-3", "serial", serialNumber);
    }
    ::setenv("ZELTO_USB_SYSFS_ROOT", tree.c_str(), 1);
    ::setenv("ZELTO_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
    return tree;
}

// The bridge device of that serial number in the tree and in the stand-in's list, on the
// simulator's socket; the library then names it USB0.
inline void WriteUsbBridgeFixtures(const std::string& folder, const char* serialNumber, const std::string& socketPath)
{
    WriteUsbTree(folder, "0403", "6001", serialNumber);
    std::ofstream(folder + "/devices.txt") << serialNumber << " 0x21 0403:6001 socket:" << socketPath << "\n";
    ::setenv("ZELTO_FTD2XX_DEVICES", (folder + "/devices.txt").c_str(), 1);
}
} // namespace bench
