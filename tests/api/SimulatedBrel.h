// A simulated Brel for the tests of the parameter exports: the device simulator on a
// pseudo-terminal that the settings store lists as a serial port, with the objects of the package
// fixture's device description beside the model's own. The caller keeps the settings store in a
// temporary root.
#pragma once

#include "simulator/launcher/SimulatorProcess.h"

#include <string>
#include <vector>

class CSimulatedBrel
{
public:
    // Starts the simulator with the model's lines added and the options after it, and lists its
    // pseudo-terminal under the value name of the serial port map.
    bool Start(const std::string& portValueName, const std::vector<std::string>& options = {},
               const std::string& extraLines = std::string());
    // Stops a simulator that still runs.
    ~CSimulatedBrel();

    const std::string& Port() const { return m_port; }
    CSimulatorProcess& Process() { return m_simulator; }

private:
    CSimulatorProcess m_simulator;
    std::string m_port;
};
