// The simulated CAN bus for one test: a CanHub on a free loopback port named by ZELTO_CAN_HUB, and
// the adapter file of the stand-in CAN libraries named by ZELTO_CAN_ADAPTERS (standins/README.md),
// in a temporary folder, while the object lives.
#pragma once

#include "simulator/launcher/CanHubProcess.h"
#include "support/ScopedEnvironmentVariable.h"

#include <string>
#include <vector>

class CSimulatedCanBus
{
public:
    CSimulatedCanBus();
    ~CSimulatedCanBus();
    CSimulatedCanBus(const CSimulatedCanBus&) = delete;
    CSimulatedCanBus& operator=(const CSimulatedCanBus&) = delete;

    // Starts the hub (false when it does not come up); with a capture file in the folder when asked.
    bool Start(bool capture = false);
    void StopHub();
    // Replaces the adapter file's text.
    void WriteAdapters(const std::string& text) const;
    // The calls the stand-ins recorded since the adapters were last written, one line each.
    std::vector<std::string> ReadCalls() const;
    uint16_t GetPort() const { return m_hub.GetPort(); }
    std::string GetCapturePath() const { return m_folder + "/bus.pcap"; }

private:
    std::string m_folder;
    CScopedEnvironmentVariable m_adapters;
    CScopedEnvironmentVariable m_hubVariable;
    CCanHubProcess m_hub;
};
