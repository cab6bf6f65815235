// A test fixture for a CAN route through the interface manager on the simulated CAN bus: two ports
// opened by adapter and port name, and a raw hub client whose first frame both ports have seen, so
// that the hub relays between all three.
#pragma once

#include "interface/InterfaceManager.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CCanHubPortsTest : public ::testing::Test
{
protected:
    using Clock = std::chrono::steady_clock;

    explicit CCanHubPortsTest(int32_t managerKey) : m_manager(managerKey) {}

    void TearDown() override { m_manager.CloseAllPorts(nullptr); }

    // Adds the "IXXAT" interface, opens the two ports and lets the raw client send a frame that
    // both of them receive.
    void OpenPorts(const char* firstAdapter, const char* firstPort, const char* secondAdapter, const char* secondPort);
    // The record that the raw client receives next.
    std::vector<uint8_t> RawRecord();
    // The raw client fills the first port's receive queue; after a reset of the port nothing is left
    // to receive.
    void ExpectAResetDrainsTheQueue();

    static long long MillisecondsSince(Clock::time_point start);
    // How many of the stand-in library's calls start with the prefix.
    static size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix);

    CSimulatedCanBus m_bus;
    CInterfaceManager m_manager;
    uint32_t m_first = 0;
    uint32_t m_second = 0;
    CCanHubRawClient m_raw;
};
