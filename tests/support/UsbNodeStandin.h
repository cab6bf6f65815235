// The stand-in USB devices that the system shows as device nodes, for one test: a fixture USB
// tree (ZELTO_USB_SYSFS_ROOT) whose interfaces name device nodes in a temporary node folder
// (ZELTO_USB_DEV_ROOT), and the simulator's Kora4 playing each node: a HID device or a USB-to-SPI
// bridge on a SOCK_SEQPACKET socket at the node's path, or a CDC device as its pseudo-terminal,
// whose slave the node links to. The HID devices and bridges keep a report log that a test reads.
#pragma once

#include "simulator/launcher/SimulatorProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "tests/drivers/usb/SysfsFixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUsbNodeStandin
{
public:
    enum class EKind
    {
        Hid,
        SpiBridge,
        Cdc,
    };

    // One line of a report log.
    struct SReport
    {
        std::string direction;
        uint64_t microseconds = 0;
        std::vector<uint8_t> bytes;
    };

    CUsbNodeStandin();
    ~CUsbNodeStandin();
    CUsbNodeStandin(const CUsbNodeStandin&) = delete;
    CUsbNodeStandin& operator=(const CUsbNodeStandin&) = delete;

    // A device "1-P..." on bus 1 (made with 8 ports) with the ids ("1234", "7E01") and its
    // interface's node, played by a simulator started with the extra arguments; false when the
    // simulator does not come up. The node is named after the device ("hidraw-1-2", "ttyACM-1-2").
    bool Plug(EKind kind, const std::string& device, const char* vendorId, const char* productId,
              const std::vector<std::string>& extraArguments = {}, const std::string& modelLines = {});
    // The model that the devices plugged from now on play instead of the Kora4 (a model file's
    // text; the extra model lines of Plug are appended to it).
    void SetModelText(const std::string& text) { m_modelText = text; }
    // Takes the device out of the tree (its simulator keeps running).
    void Unplug(const std::string& device);
    // Puts it back.
    void Replug(const std::string& device);
    // The report log of the device's simulator (HID and bridge only).
    std::vector<SReport> ReadReports(const std::string& device) const;
    std::string GetNodePath(const std::string& device) const;

    CSysfsFixture& GetTree() { return m_tree; }

private:
    struct SDevice
    {
        std::string name;
        EKind kind;
        std::string vendorId;
        std::string productId;
        std::string node;
        std::string log;
        std::unique_ptr<CSimulatorProcess> simulator;
    };

    void AddToTree(const SDevice& device);
    const SDevice* Find(const std::string& name) const;

    CSysfsFixture m_tree;
    std::string m_nodeFolder;
    CScopedEnvironmentVariable m_nodeVariable;
    std::vector<SDevice> m_devices;
    int m_nextDeviceNumber = 2;
    std::string m_modelText;
};
