/*
 * Brings up a simulated device in three steps: the pieces whose names or ports the simulator's
 * arguments need, then the simulator, then the entries that make it findable under m_port. The HID
 * route leaves before these steps. A failed Start returns with the pieces made so far still held
 * by the object, and Stop releases them all.
 */
#include "tests/support/SimulatedDeviceRoute.h"

#include "core/settings/SettingsKey.h"

#include <csignal>

namespace
{
constexpr const char* kBridgeSerialNumber = "FT12AB34";
constexpr int kAnswerTries = 10;
}

bool CSimulatedDeviceRoute::Start(ESimulatedTransport transport, const std::string& modelFile,
                                  const std::string& modelText, const std::vector<std::string>& options,
                                  uint8_t canNode, std::string& reason)
{
    if (transport == ESimulatedTransport::UsbHid)
    {
        m_hid = std::make_unique<CUsbNodeStandin>();
        m_hid->SetModelText(modelText);
        m_port = "USB0";
        if (!m_hid->Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01", options))
        {
            reason = "the HID device's simulator did not start";
            return false;
        }
        return true;
    }
    const std::string model = m_simulator.WriteFile(modelFile, modelText);
    const std::string socketPath = m_simulator.GetRuntimeFolder() + "/device-usb.sock";
    std::vector<std::string> arguments;
    switch (transport)
    {
    case ESimulatedTransport::Pty:
        arguments = {"--pty", "-cf:" + model};
        break;
    case ESimulatedTransport::UsbBridge:
        m_tree = std::make_unique<CSysfsFixture>();
        m_tree->AddBus(1, 4);
        m_tree->AddDevice("1-3", 1, 2, "0403", "6001", kBridgeSerialNumber);
        m_tree->AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
        arguments = {"--usb:" + socketPath, "-cf:" + model};
        break;
    case ESimulatedTransport::UsbHid:
        break;
    case ESimulatedTransport::CanNode:
        m_bus = std::make_unique<CSimulatedCanBus>();
        // The hub has to run before the arguments are built, since its port goes into them.
        if (!m_bus->Start())
        {
            reason = "the CAN hub did not start";
            return false;
        }
        m_bus->WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        arguments = {"--can-hub:" + std::to_string(m_bus->GetPort()),
                     "--can-node:" + std::to_string(canNode) + "," + model};
        break;
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string printed;
    // Waiting for the first printed line holds every route back until the simulator has spoken; on
    // the pseudo-terminal route that line is also the port's name.
    if (!m_simulator.Start(arguments) || !m_simulator.ReadLine(printed, 5000))
    {
        reason = "the simulator did not start: " + m_simulator.GetErrorOutput();
        return false;
    }
    switch (transport)
    {
    case ESimulatedTransport::Pty:
    {
        m_port = printed;
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        // The string is stored with its terminating null as part of the data.
        if (key == nullptr || !key->WriteValue("\\Device\\RouteSimulator", CSettingsKey::kTypeString, m_port + '\0'))
        {
            reason = "the pseudo-terminal could not be listed";
            return false;
        }
        break;
    }
    case ESimulatedTransport::UsbBridge:
        m_ftdi = std::make_unique<CStandinFtdiDevices>();
        m_ftdi->AddSocketDevice(kBridgeSerialNumber, 0x21, "0403:6001", socketPath);
        m_port = "USB0";
        break;
    case ESimulatedTransport::CanNode:
        m_port = "CAN0";
        break;
    case ESimulatedTransport::UsbHid:
        break;
    }
    return true;
}

void CSimulatedDeviceRoute::Stop()
{
    KMX2_CloseAllDevices(nullptr);
    int exitCode = 0;
    m_simulator.Stop(SIGTERM, 5000, exitCode);
    m_hid.reset();
    m_ftdi.reset();
    m_bus.reset();
    m_tree.reset();
}

bool WaitUntilDeviceAnswers(HANDLE handle, DWORD& code)
{
    BYTE deviceType[4] = {};
    DWORD read = 0;
    for (int attempt = 0; attempt < kAnswerTries; ++attempt)
    {
        // Each try overwrites code, so after ten failures it holds the tenth one's error.
        if (KMX2_GetObject(handle, 0x1000, 0, deviceType, sizeof(deviceType), &read, &code))
        {
            return true;
        }
    }
    return false;
}
