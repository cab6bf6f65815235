// Fuzz target: the USB device tree as sysfs gives it. The input shapes a fixture sysfs folder:
// records of buses, hubs, devices and interfaces, on ports it picks (some names with a leading
// zero, some spoilt by a stray character), with the ids, serial numbers and device nodes it
// gives. The tree built from the folder holds only what the folder holds: every hub and device
// sits at the chain of a folder of its kind, a device carries the ids and a part of the serial
// number of a folder of its chain and the usbfs path of that folder's numbers, and an interface's
// path is the stand-in node folder of one of its device's interfaces.
#include "drivers/usb/UsbTreeFactory.h"
#include "support/ScopedEnvironmentVariable.h"
#include "tests/drivers/usb/SysfsFixture.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr size_t kRecordHead = 8;
constexpr size_t kMaxRecords = 24;
constexpr const char* kNodeRoot = "/fuzz-dev";

enum ERecordKind
{
    kBus,
    kHub,
    kDevice,
    kInterface,
};

// A folder as the fixture wrote it.
struct SFolder
{
    ERecordKind kind;
    std::string chain;
    int bus;
    int devnum;
    uint16_t vendorId;
    uint16_t productId;
    std::string serialNumber;
};

struct SFixtureTree
{
    // By folder name; a later record of the same name writes over the earlier one.
    std::map<std::string, SFolder> folders;
    // The serial number file of a folder: a device record without one leaves the last in place.
    std::map<std::string, std::string> serialNumbers;
    // The stand-in node names under the interfaces of each device folder.
    std::map<std::string, std::set<std::string>> nodes;
};

// A folder name of sysfs may hold any byte but '/' and NUL, and is not "." or "..".
std::string NodeName(const std::string& text)
{
    std::string name;
    for (const char character : text)
    {
        name += character == '/' || character == '\0' ? '_' : character;
    }
    return name.empty() || name == "." || name == ".." ? std::string("n") : name;
}

std::string Hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", value);
    return text;
}

void AddRecord(CSysfsFixture& sysfs, SFixtureTree& tree, const uint8_t* head, const std::string& text)
{
    const auto kind = static_cast<ERecordKind>(head[0] % 4);
    const int bus = head[1] % 4;
    const size_t depth = head[2] % 3 + 1;
    const uint8_t flags = head[6];
    std::vector<int> ports;
    for (size_t position = 0; position < depth; ++position)
    {
        ports.push_back(head[3 + position] % 6);
    }
    const bool leadingZero = (flags & 0x01) != 0;
    const bool spoilt = (flags & 0x02) != 0;
    if (kind == kBus)
    {
        sysfs.AddBus(bus, ports[0]);
        tree.folders["usb" + std::to_string(bus)] = {kBus, std::to_string(bus), bus, 1, 0, 0, {}};
        return;
    }
    std::string name = std::to_string(bus);
    std::string chain = name;
    for (size_t position = 0; position < ports.size(); ++position)
    {
        name += position == 0 ? "-" : ".";
        if (leadingZero && position == 0)
        {
            name += '0';
        }
        name += std::to_string(ports[position]);
        chain += '-';
        chain += std::to_string(ports[position]);
    }
    if (spoilt)
    {
        name += "x";
    }
    const int devnum = ports.back() + 2;
    if (kind == kHub)
    {
        sysfs.AddHub(name, bus, devnum, head[4] % 8);
        if (!spoilt)
        {
            tree.folders[name] = {kHub, chain, bus, devnum, 0, 0, {}};
        }
    }
    else if (kind == kDevice)
    {
        const uint16_t vendorId = static_cast<uint16_t>(head[4] << 8 | head[5]);
        const uint16_t productId = static_cast<uint16_t>(head[3] << 8 | flags);
        sysfs.AddDevice(name, bus, devnum, Hex4(vendorId).c_str(), Hex4(productId).c_str(), text);
        if (!text.empty())
        {
            tree.serialNumbers[name] = text;
        }
        if (!spoilt)
        {
            tree.folders[name] = {kDevice, chain, bus, devnum, vendorId, productId, tree.serialNumbers[name]};
        }
    }
    else
    {
        const std::string node = NodeName(text);
        const std::string folders[] = {"", "tty/" + node, node + "/tty/" + node, "0003:0403:6001.0001/hidraw/" + node};
        const std::string& nodeFolders = folders[(flags >> 2) % 4];
        sysfs.AddInterface(name + ":" + std::to_string((flags >> 4) % 4) + "." + std::to_string(flags >> 6),
                           nodeFolders);
        if (!nodeFolders.empty())
        {
            tree.nodes[name].insert(node);
        }
    }
}

// The names of the folders of that kind whose chain is the node's name.
std::vector<std::string> FoldersAt(const SFixtureTree& tree, const CUsbDeviceBase& node, ERecordKind kind)
{
    std::vector<std::string> found;
    for (const auto& [name, folder] : tree.folders)
    {
        if (folder.kind == kind && folder.chain == node.GetName())
        {
            found.push_back(name);
        }
    }
    return found;
}

std::string UsbfsPath(const SFolder& folder)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/dev/bus/usb/%03d/%03d", folder.bus, folder.devnum);
    return path;
}

// Whether the interface node's path is empty or a stand-in node under the device folder's
// interfaces.
bool NodeOfFolder(const SFixtureTree& tree, const std::string& deviceFolder, const CUsbDeviceBase& interfaceNode)
{
    const std::string path = interfaceNode.GetPath();
    const std::string prefix = std::string(kNodeRoot) + "/";
    if (path.empty())
    {
        return true;
    }
    const auto nodes = tree.nodes.find(deviceFolder);
    return nodes != tree.nodes.end() && path.rfind(prefix, 0) == 0 && nodes->second.count(path.substr(prefix.size())) != 0;
}

// Whether one of the device folders of the chain holds what the device carries: its ids, a part
// of its serial number, its usbfs path and its interfaces' nodes.
bool DeviceFromFolder(const SFixtureTree& tree, const CUsbDevice& device)
{
    for (const std::string& name : FoldersAt(tree, device, kDevice))
    {
        const SFolder& folder = tree.folders.at(name);
        const std::string serialNumber = device.GetSerialNumber();
        bool holds = device.GetVendorId() == folder.vendorId && device.GetProductId() == folder.productId &&
                     folder.serialNumber.find(serialNumber) != std::string::npos &&
                     (device.GetPath().empty() || device.GetPath() == UsbfsPath(folder));
        for (const auto& child : device.GetChildren())
        {
            holds = holds && NodeOfFolder(tree, name, *child);
        }
        if (holds)
        {
            return true;
        }
    }
    return false;
}

void CheckBelow(const SFixtureTree& tree, const CUsbDeviceBase& parent)
{
    for (const auto& child : parent.GetChildren())
    {
        if (const auto* hub = dynamic_cast<const CUsbHub*>(child.get()))
        {
            FuzzCheck(!FoldersAt(tree, *hub, kHub).empty(), "a hub is a hub folder of its chain");
            CheckBelow(tree, *hub);
        }
        else if (const auto* device = dynamic_cast<const CUsbDevice*>(child.get()))
        {
            FuzzCheck(DeviceFromFolder(tree, *device), "a device carries what a device folder of its chain holds");
        }
        else
        {
            FuzzCheck(false, "a hub holds only hubs and devices");
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSysfsFixture sysfs;
    const CScopedEnvironmentVariable nodeRoot(CUsbTreeFactory::kDeviceNodeRootVariable, kNodeRoot);
    SFixtureTree tree;
    size_t position = 0;
    for (size_t record = 0; record < kMaxRecords && position + kRecordHead <= size; ++record)
    {
        const uint8_t* head = data + position;
        const size_t length = std::min<size_t>(head[7] % 32, size - position - kRecordHead);
        const std::string text(reinterpret_cast<const char*>(head + kRecordHead), length);
        position += kRecordHead + length;
        AddRecord(sysfs, tree, head, text);
    }
    std::vector<std::unique_ptr<CUsbHostController>> buses;
    FuzzCheck(CUsbTreeFactory().CreateTree(buses), "a readable folder gives a tree");
    int previousBus = 0;
    for (const auto& bus : buses)
    {
        FuzzCheck(tree.folders.count("usb" + bus->GetName()) != 0, "a bus is a bus folder");
        const int number = bus->GetPortIndex() + 1;
        FuzzCheck(number > previousBus, "the buses come in number order, each once");
        previousBus = number;
        FuzzCheck(bus->GetChildren().size() == 1, "a bus has its root hub");
        for (const auto& rootHub : bus->GetChildren())
        {
            CheckBelow(tree, *rootHub);
        }
    }
    return 0;
}
