// A simulated Kora4 for the tests of the exports: the device simulator on a pseudo-terminal that
// the settings store lists as a serial port, with a 1000-byte domain 0x2201 beside the model's own
// objects. The caller keeps the settings store in a temporary root.
#pragma once

#include "api/Tarvex.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <cstdint>
#include <string>

class CSimulatedKora4
{
public:
    // Starts the simulator and lists its pseudo-terminal under the value name of the serial port
    // map.
    bool Start(const std::string& portValueName);
    ~CSimulatedKora4();

    std::string& Port() { return m_port; }

private:
    CSimulatorProcess m_simulator;
    std::string m_port;
};

// The four names the exports open the simulated device by, as writable C texts.
struct SKora4Names
{
    std::string device = "KORA4";
    std::string stack = "ZELTO SERIAL V2";
    std::string interfaceName = "RS232";
};

// The handle's "NodeId" as the layers below keep it (0 when it cannot be read, which fails the test).
uint8_t ReadNodeIdOfHandle(HANDLE handle);
