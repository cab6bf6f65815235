/*
 * Plays USB devices by pairing a simulator process with an entry in a fixture USB tree. Plug
 * starts the simulator, waits for its first line, and only then shows the device in the tree, so a
 * device that is found there already has its node's player running. Unplug and Replug change just
 * the tree, while m_devices keeps each plugged device and its process until the destructor. Every
 * change of the tree is followed by Invalidate on GetUsbTree().
 */
#include "support/UsbNodeStandin.h"

#include "drivers/usb/UsbTree.h"
#include "drivers/usb/UsbTreeFactory.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

namespace
{
std::string MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zelto-nodes-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}
} // namespace

CUsbNodeStandin::CUsbNodeStandin()
    : m_nodeFolder(MakeFolder()), m_nodeVariable(CUsbTreeFactory::kDeviceNodeRootVariable, m_nodeFolder)
{
    m_tree.AddBus(1, 8);
    GetUsbTree().Invalidate();
}

CUsbNodeStandin::~CUsbNodeStandin()
{
    // Unplugged devices are still in m_devices, so their simulators are stopped here too, before
    // the folder with the nodes is removed.
    for (SDevice& device : m_devices)
    {
        int exitCode = 0;
        device.simulator->Stop(SIGTERM, 5000, exitCode);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_nodeFolder, ignored);
    GetUsbTree().Invalidate();
}

bool CUsbNodeStandin::Plug(EKind kind, const std::string& device, const char* vendorId, const char* productId,
                           const std::vector<std::string>& extraArguments, const std::string& modelLines)
{
    // The entry stays local until everything has worked: an early return destroys it with its
    // simulator object, and neither the tree nor m_devices has heard of the device.
    SDevice entry;
    entry.name = device;
    entry.kind = kind;
    entry.vendorId = vendorId;
    entry.productId = productId;
    entry.node = (kind == EKind::Cdc ? "ttyACM-" : "hidraw-") + device;
    entry.simulator = std::make_unique<CSimulatorProcess>();
    // Without a text from SetModelText the Kora4 model is used, with an added object 0x2201 of
    // size 1000; modelLines come last in both cases.
    const std::string model =
        m_modelText.empty()
            ? entry.simulator->WriteFile("kora4.sim",
                                         GetKora4ModelText("Object 0x2201 0 Domain rw hex: size=1000\n" + modelLines))
            : entry.simulator->WriteFile("device.sim", m_modelText + modelLines);
    const std::string nodePath = m_nodeFolder + "/" + entry.node;
    std::vector<std::string> arguments;
    // A CDC device gets no report log, so its log path stays empty, which ReadReports takes as
    // having no reports.
    if (kind == EKind::Cdc)
    {
        arguments.push_back("--pty");
    }
    else
    {
        entry.log = entry.simulator->GetRuntimeFolder() + "/reports.log";
        arguments.push_back((kind == EKind::Hid ? "--hid:" : "--spi-bridge:") + nodePath);
        arguments.push_back("--report-log:" + entry.log);
    }
    arguments.push_back("-cf:" + model);
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::string printed;
    if (!entry.simulator->Start(arguments) || !entry.simulator->ReadLine(printed, 5000))
    {
        return false;
    }
    // For a CDC device the first printed line is the link's target. The other kinds were given
    // nodePath as an argument, so no link is made for them.
    if (kind == EKind::Cdc && ::symlink(printed.c_str(), nodePath.c_str()) != 0)
    {
        return false;
    }
    // This has to come before the move, which empties the entry's strings.
    AddToTree(entry);
    m_devices.push_back(std::move(entry));
    return true;
}

void CUsbNodeStandin::AddToTree(const SDevice& device)
{
    // The number goes up with each call, so a replugged device comes back under a new one: the
    // first device plugged gets 2 and, if replugged next, 3.
    m_tree.AddDevice(device.name, 1, m_nextDeviceNumber++, device.vendorId.c_str(), device.productId.c_str(),
                     "SN-" + device.name);
    // HID device "1-2" gets interface "1-2:1.0" with node "hidraw/hidraw-1-2"; a CDC device gets
    // "tty/ttyACM-1-2".
    m_tree.AddInterface(device.name + ":1.0", (device.kind == EKind::Cdc ? "tty/" : "hidraw/") + device.node);
    GetUsbTree().Invalidate();
}

void CUsbNodeStandin::Unplug(const std::string& device)
{
    // Device and interface are separate entries in the tree, so both are taken out.
    m_tree.Remove(device);
    m_tree.Remove(device + ":1.0");
    GetUsbTree().Invalidate();
}

void CUsbNodeStandin::Replug(const std::string& device)
{
    if (const SDevice* entry = Find(device))
    {
        AddToTree(*entry);
    }
}

// The pointer goes into m_devices, so it must not be kept across a Plug, whose push_back may move
// the elements.
const CUsbNodeStandin::SDevice* CUsbNodeStandin::Find(const std::string& name) const
{
    for (const SDevice& device : m_devices)
    {
        if (device.name == name)
        {
            return &device;
        }
    }
    return nullptr;
}

std::string CUsbNodeStandin::GetNodePath(const std::string& device) const
{
    const SDevice* entry = Find(device);
    return entry != nullptr ? m_nodeFolder + "/" + entry->node : std::string();
}

std::vector<CUsbNodeStandin::SReport> CUsbNodeStandin::ReadReports(const std::string& device) const
{
    std::vector<SReport> reports;
    const SDevice* entry = Find(device);
    if (entry == nullptr || entry->log.empty())
    {
        return reports;
    }
    std::ifstream file(entry->log);
    std::string line;
    while (std::getline(file, line))
    {
        // A line "in 1500 01 FF" gives direction "in", 1500 microseconds and the bytes 1 and 255,
        // as each word after the second is read as hexadecimal.
        std::istringstream words(line);
        SReport report;
        words >> report.direction >> report.microseconds;
        std::string byte;
        while (words >> byte)
        {
            report.bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
        }
        reports.push_back(std::move(report));
    }
    return reports;
}
