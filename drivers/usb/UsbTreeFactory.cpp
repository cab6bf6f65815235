/*
 * Turns the flat list of sysfs entry names into a tree of buses, hubs, devices and interfaces.
 * CreateTree reads the names once and keeps those that parse; CTreeBuilder then groups devices and
 * interfaces and works down each bus port by port, matching chains of ports and not folder
 * nesting. CSysfsReader supplies the attributes and device nodes along the way. An attribute that
 * cannot be read turns into an empty text or zero and does not stop the scan; the one failure
 * reported is a root folder that cannot be opened.
 */
#include "drivers/usb/UsbTreeFactory.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace
{
// How deep below an interface the hidraw or tty folder of its device node may sit:
// <interface>/tty/ttyACM0, <interface>/ttyUSB0/tty/ttyUSB0, <interface>/0003:0403:6001.0001/hidraw/hidraw0.
constexpr int kNodeSearchDepth = 2;

// The parts of a sysfs name: "usbN" is a bus, "B-P.P.." a device, "B-P..:C.I" an interface.
struct SSysfsName
{
    enum class EKind
    {
        Bus,
        Device,
        Interface,
    };
    EKind kind = EKind::Bus;
    CStdStr name;
    int bus = 0;
    // The ports from the root hub down; for an interface those of its device.
    std::vector<int> ports;
    // An interface's configuration and number.
    int configuration = 0;
    int interfaceNumber = 0;
};

// Reads a decimal number at the position, at most nine digits; false when there is none.
bool ReadNumber(const std::string& text, size_t& position, int& value)
{
    const size_t start = position;
    value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9' && position - start < 9)
    {
        value = value * 10 + (text[position] - '0');
        ++position;
    }
    // Nine digits fit an int. A tenth makes the whole read fail, because the loop then stops in
    // front of another digit: 1234567890 is refused, not cut to 123456789.
    return position > start && (position == text.size() || text[position] < '0' || text[position] > '9');
}

// Goes through the name from left to right, with one position shared by all number reads.
// "1-3.2:1.0" gives bus 1, ports 3 and 2, configuration 1 and interface 0. On false the result may
// be partly filled, so it counts only after true.
bool ParseSysfsName(const std::string& text, SSysfsName& parsed)
{
    parsed = SSysfsName();
    parsed.name = text;
    size_t position = 0;
    if (text.rfind("usb", 0) == 0)
    {
        position = 3;
        parsed.kind = SSysfsName::EKind::Bus;
        return ReadNumber(text, position, parsed.bus) && position == text.size();
    }
    if (!ReadNumber(text, position, parsed.bus) || position >= text.size() || text[position] != '-')
    {
        return false;
    }
    char separator = '-';
    while (position < text.size() && (separator == '-' || separator == '.'))
    {
        // Steps over the separator, so a port number must follow: "1-" and "1-3." are refused.
        ++position;
        int port = 0;
        if (!ReadNumber(text, position, port))
        {
            return false;
        }
        parsed.ports.push_back(port);
        separator = position < text.size() ? text[position] : '\0';
    }
    if (position == text.size())
    {
        parsed.kind = SSysfsName::EKind::Device;
        return true;
    }
    if (separator != ':')
    {
        return false;
    }
    ++position;
    parsed.kind = SSysfsName::EKind::Interface;
    if (!ReadNumber(text, position, parsed.configuration) || position >= text.size() || text[position] != '.')
    {
        return false;
    }
    ++position;
    return ReadNumber(text, position, parsed.interfaceNumber) && position == text.size();
}

// The device name that an interface's name begins with ("1-3.2" of "1-3.2:1.0").
CStdStr DeviceNameOf(const CStdStr& interfaceName)
{
    return interfaceName.substr(0, interfaceName.find(':'));
}

// Reads below one sysfs root, where each entry is addressed by its bare name. It keeps no results,
// so each call reads the file system anew.
class CSysfsReader
{
public:
    explicit CSysfsReader(std::string root) : m_root(std::move(root)) {}

    bool ReadNames(std::vector<SSysfsName>& names) const
    {
        DIR* folder = ::opendir(m_root.c_str());
        if (folder == nullptr)
        {
            return false;
        }
        while (const dirent* entry = ::readdir(folder))
        {
            SSysfsName parsed;
            // This also drops "." and "..". readdir promises no order, so the names are sorted
            // later, where they are used.
            if (ParseSysfsName(entry->d_name, parsed))
            {
                names.push_back(parsed);
            }
        }
        ::closedir(folder);
        return true;
    }

    CStdStr GetFolder(const CStdStr& name) const { return m_root + "/" + name; }

    // The attribute's text without the white space around it; empty when it cannot be read.
    CStdStr ReadAttribute(const CStdStr& name, const char* attribute) const
    {
        std::ifstream file(m_root + "/" + name + "/" + attribute);
        std::string text;
        std::getline(file, text);
        CStdStr trimmed = text;
        trimmed.Trim();
        return trimmed;
    }

    uint32_t ReadNumberAttribute(const CStdStr& name, const char* attribute, int base) const
    {
        const CStdStr text = ReadAttribute(name, attribute);
        // strtoul gives 0 for an empty text, so a missing attribute counts as 0. sysfs writes the
        // ids as hex digits without a prefix, hence the base: "0403" in base 16 is 0x0403.
        return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, base));
    }

    // The usbfs node of a device or root hub, /dev/bus/usb/BBB/DDD; empty without its numbers.
    CStdStr GetUsbfsPath(const CStdStr& name) const
    {
        const uint32_t bus = ReadNumberAttribute(name, "busnum", 10);
        const uint32_t device = ReadNumberAttribute(name, "devnum", 10);
        // Zero stands for a number that could not be read. Bus 1 and device 12 give
        // /dev/bus/usb/001/012.
        if (bus == 0 || device == 0)
        {
            return CStdStr();
        }
        CStdStr path;
        path.Format("/dev/bus/usb/%03u/%03u", bus, device);
        return path;
    }

    // The device node of an interface's hidraw or tty child, "/dev/" and its name; empty when the
    // interface has none.
    CStdStr GetInterfaceNodePath(const CStdStr& interfaceName) const
    {
        const CStdStr node = FindNode(m_root + "/" + interfaceName, 0);
        return node.empty() ? CStdStr() : CStdStr(CUsbTreeFactory::GetDeviceNodeRoot() + "/" + node);
    }

private:
    // The folders directly in a folder, sorted, without links (sysfs links lead back up).
    static std::vector<std::string> SubFolders(const std::string& folder)
    {
        std::vector<std::string> names;
        DIR* directory = ::opendir(folder.c_str());
        if (directory == nullptr)
        {
            return names;
        }
        while (const dirent* entry = ::readdir(directory))
        {
            const std::string name = entry->d_name;
            struct stat status{};
            if (name != "." && name != ".." && ::lstat((folder + "/" + name).c_str(), &status) == 0 &&
                S_ISDIR(status.st_mode))
            {
                names.push_back(name);
            }
        }
        ::closedir(directory);
        // FindNode takes the first match, so sorting keeps its choice the same from scan to scan.
        // The order is by text: ttyUSB10 comes before ttyUSB2.
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool IsNodeName(const std::string& name)
    {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.';
        });
    }

    // Looks for a hidraw or tty folder here first and only then one level down, so the nearer node
    // wins. For an interface with ttyUSB0/tty/ttyUSB0, depth 0 finds neither folder, goes into
    // ttyUSB0 at depth 1 and returns the name inside tty. Depth 1 goes no further.
    CStdStr FindNode(const std::string& folder, int depth) const
    {
        for (const std::string& name : SubFolders(folder))
        {
            if (name == "hidraw" || name == "tty")
            {
                for (const std::string& node : SubFolders(folder + "/" + name))
                {
                    if (IsNodeName(node))
                    {
                        return node;
                    }
                }
            }
        }
        if (depth >= kNodeSearchDepth - 1)
        {
            return CStdStr();
        }
        for (const std::string& name : SubFolders(folder))
        {
            if (const CStdStr node = FindNode(folder + "/" + name, depth + 1); !node.empty())
            {
                return node;
            }
        }
        return CStdStr();
    }

    std::string m_root;
};

// Sorts the names once and then builds one bus at a time from them. The reader is kept by
// reference and must outlive the builder.
class CTreeBuilder
{
public:
    CTreeBuilder(const CSysfsReader& reader, const std::vector<SSysfsName>& names) : m_reader(reader)
    {
        for (const SSysfsName& name : names)
        {
            if (name.kind == SSysfsName::EKind::Device)
            {
                m_devices.push_back(name);
            }
            else if (name.kind == SSysfsName::EKind::Interface)
            {
                m_interfaces[DeviceNameOf(name.name)].push_back(name);
            }
        }
        // Compares port by port as numbers, so siblings are added in port order, port 2 before
        // port 10. Devices of all buses are mixed here; AddPorts picks those of its bus.
        std::sort(m_devices.begin(), m_devices.end(),
                  [](const SSysfsName& a, const SSysfsName& b) { return a.ports < b.ports; });
        for (auto& [device, interfaces] : m_interfaces)
        {
            // This order decides which interface becomes the device's first child, the one whose
            // path GetDeviceInfo prefers to the device's own.
            std::sort(interfaces.begin(), interfaces.end(), [](const SSysfsName& a, const SSysfsName& b) {
                return std::tie(a.configuration, a.interfaceNumber) < std::tie(b.configuration, b.interfaceNumber);
            });
        }
    }

    std::unique_ptr<CUsbHostController> BuildBus(const SSysfsName& bus) const
    {
        auto controller = std::make_unique<CUsbHostController>();
        controller->SetPortIndex(bus.bus - 1);
        controller->SetPath(m_reader.GetFolder(bus.name));
        auto rootHub = std::make_unique<CUsbHub>(true, m_reader.ReadNumberAttribute(bus.name, "maxchild", 10));
        rootHub->SetPath(m_reader.GetUsbfsPath(bus.name));
        // The hub is filled before it is attached, because the controller computes the chains when
        // it takes the child and needs the subtree complete by then.
        AddPorts(*rootHub, bus.bus, {});
        // Attaching the root hub names the whole subtree.
        controller->AddChild(std::move(rootHub));
        return controller;
    }

private:
    // Adds the devices and hubs whose chain is the parent's ports and one more.
    void AddPorts(CUsbDeviceBase& parent, int bus, const std::vector<int>& parentPorts) const
    {
        for (const SSysfsName& device : m_devices)
        {
            // Below the parent ports {3}, the chain {3,2} fits; {3} and {3,2,1} have the wrong
            // length and {4,2} the wrong beginning. The length test must come first, as std::equal
            // reads as many ports of the device as the parent has. Each level asks for a longer
            // chain, so the recursion ends.
            if (device.bus != bus || device.ports.size() != parentPorts.size() + 1 ||
                !std::equal(parentPorts.begin(), parentPorts.end(), device.ports.begin()))
            {
                continue;
            }
            // sysfs counts ports from 1, the node's index from 0: port 3 becomes 2, and
            // GetPortChain adds the 1 again.
            const int32_t portIndex = device.ports.back() - 1;
            if (m_reader.ReadNumberAttribute(device.name, "bDeviceClass", 16) == kHubClass)
            {
                auto hub = std::make_unique<CUsbHub>(false, m_reader.ReadNumberAttribute(device.name, "maxchild", 10));
                hub->SetPortIndex(portIndex);
                hub->SetPath(m_reader.GetUsbfsPath(device.name));
                AddPorts(*hub, bus, device.ports);
                parent.AddChild(std::move(hub));
            }
            else
            {
                parent.AddChild(BuildDevice(device, portIndex));
            }
        }
    }

    std::unique_ptr<CUsbDevice> BuildDevice(const SSysfsName& device, int32_t portIndex) const
    {
        auto node = std::make_unique<CUsbDevice>();
        node->SetIdentity(portIndex, m_reader.GetUsbfsPath(device.name),
                          static_cast<uint16_t>(m_reader.ReadNumberAttribute(device.name, "idVendor", 16)),
                          static_cast<uint16_t>(m_reader.ReadNumberAttribute(device.name, "idProduct", 16)),
                          m_reader.ReadAttribute(device.name, "serial"));
        const auto interfaces = m_interfaces.find(device.name);
        if (interfaces == m_interfaces.end())
        {
            return node;
        }
        int32_t position = 0;
        for (const SSysfsName& interfaceName : interfaces->second)
        {
            auto child = std::make_unique<CUsbDevice>();
            // The index is the place in the sorted list, not the interface number: interfaces 0
            // and 2 get 0 and 1. The ids stay 0, so a search for the device's nonzero ids gives
            // the device once and not its interfaces too.
            child->SetIdentity(position++, m_reader.GetInterfaceNodePath(interfaceName.name), 0, 0, CStdStr());
            node->AddChild(std::move(child));
        }
        return node;
    }

    static constexpr uint32_t kHubClass = 9;

    const CSysfsReader& m_reader;
    std::vector<SSysfsName> m_devices;
    std::map<CStdStr, std::vector<SSysfsName>> m_interfaces;
};
}

std::string CUsbTreeFactory::GetRoot()
{
    const char* root = std::getenv(kRootVariable);
    return root != nullptr && *root != '\0' ? std::string(root) : std::string(kDefaultRoot);
}

std::string CUsbTreeFactory::GetDeviceNodeRoot()
{
    const char* root = std::getenv(kDeviceNodeRootVariable);
    return root != nullptr && *root != '\0' ? std::string(root) : std::string(kDefaultDeviceNodeRoot);
}

bool CUsbTreeFactory::CreateTree(std::vector<std::unique_ptr<CUsbHostController>>& hostControllers) const
{
    hostControllers.clear();
    const CSysfsReader reader(GetRoot());
    std::vector<SSysfsName> names;
    // A folder that opens but holds no bus is no failure: the answer is then true with an empty
    // list.
    if (!reader.ReadNames(names))
    {
        return false;
    }
    std::vector<SSysfsName> buses;
    // The port index is the bus number less 1, so "usb0" is left out; it would give -1.
    std::copy_if(names.begin(), names.end(), std::back_inserter(buses),
                 [](const SSysfsName& name) { return name.kind == SSysfsName::EKind::Bus && name.bus > 0; });
    std::sort(buses.begin(), buses.end(), [](const SSysfsName& a, const SSysfsName& b) { return a.bus < b.bus; });
    const CTreeBuilder builder(reader, names);
    for (const SSysfsName& bus : buses)
    {
        hostControllers.push_back(builder.BuildBus(bus));
    }
    return true;
}
