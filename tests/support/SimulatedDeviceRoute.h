// A simulated device on one of the routes by which a host reaches a device with program download:
// the simulator on its pseudo-terminal (listed in the machine's serial port map), behind a device
// of the stand-in USB bridge (the simulator's USB socket, listed as USB0), as the stand-in HID
// device of the maker's vendor id and product 0x7E01 (listed as USB0), or as a node on the
// simulated CAN bus (the IXXAT stand-in's adapter "USB-to-CAN V2", port CAN0). The route's
// stand-ins are named by environment variables, so that host programs started meanwhile reach the
// device too.
#pragma once

#include "api/Tarvex.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "support/StandinFtdiDevices.h"
#include "tests/drivers/usb/SysfsFixture.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/UsbNodeStandin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ESimulatedTransport
{
    Pty,
    UsbBridge,
    UsbHid,
    CanNode,
};

// A route as a table of routes names it: the transport and the names the device is opened with.
struct SSimulatedRoute
{
    const char* name;
    ESimulatedTransport transport;
    const char* device;
    const char* stack;
    const char* interfaceName;
};

class CSimulatedDeviceRoute
{
public:
    CSimulatedDeviceRoute() = default;
    CSimulatedDeviceRoute(const CSimulatedDeviceRoute&) = delete;
    CSimulatedDeviceRoute& operator=(const CSimulatedDeviceRoute&) = delete;

    // Starts the simulator with the model (file name and text) on the transport, the options
    // after them; on the CAN bus as the node of that id. False with the reason when the device
    // did not come up.
    bool Start(ESimulatedTransport transport, const std::string& modelFile, const std::string& modelText,
               const std::vector<std::string>& options, uint8_t canNode, std::string& reason);
    // Every device closed, then the simulator stopped: the device is switched off.
    void Stop();
    // The port at which the device is opened.
    const std::string& GetPort() const { return m_port; }
    // The simulator of every route but the HID device's, which its stand-in runs.
    CSimulatorProcess& GetSimulator() { return m_simulator; }

private:
    std::string m_port;
    CSimulatorProcess m_simulator;
    std::unique_ptr<CSysfsFixture> m_tree;
    std::unique_ptr<CStandinFtdiDevices> m_ftdi;
    std::unique_ptr<CSimulatedCanBus> m_bus;
    // The HID device's simulator is the stand-in's own.
    std::unique_ptr<CUsbNodeStandin> m_hid;
};

// Reads 0x1000 until the device answers, a bounded number of times: a new client of the simulated
// CAN bus is heard from the hub's next round on. The last read's error code goes to code.
bool WaitUntilDeviceAnswers(HANDLE handle, DWORD& code);
