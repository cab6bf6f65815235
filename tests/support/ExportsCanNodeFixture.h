// A test fixture for a family device reached through the exported functions on the CANopen route:
// the device simulator runs the family's model as one node on the simulated CAN bus, where the
// stand-in adapters of every vendor are listed, and each test opens the node through the adapter
// its parameter names.
#pragma once

#include "api/Tarvex.h"

#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <string>

struct SCanAdapter
{
    const char* vendor;
    const char* interfaceName;
    const char* portName;
};

// The adapter's vendor as the test's name.
inline std::string CanAdapterVendor(const ::testing::TestParamInfo<SCanAdapter>& info)
{
    return info.param.vendor;
}

class CExportsOnCanNodeTest : public ::testing::TestWithParam<SCanAdapter>
{
protected:
    // The bus lists the adapters of IXXAT, Vector, Kvaser, NI-XNET and NI-CAN; the simulator runs the
    // model, written to the file name, as the node.
    void StartNode(const std::string& fileName, const std::string& modelText, DWORD nodeId)
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n"
                            "vector | VN1610 | 1001 | 2 | HS\n"
                            "kvaser | Leaf Light v2 | 23456 | 1 | HS\n"
                            "xnet | NI PCI-8512 | 01A2B3C4 | 2 | HS\n"
                            "nican | PCI-CAN | 0 | 2 | HS\n");
        const std::string model = m_simulator.WriteFile(fileName, modelText);
        ASSERT_TRUE(m_simulator.Start(
            {"--can-hub:" + std::to_string(m_bus.GetPort()), "--can-node:" + std::to_string(nodeId) + "," + model}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
    }

    void TearDown() override { CloseAllDevicesAndStop(m_simulator); }

    CTemporarySettingsRoot m_root;
    CSimulatedCanBus m_bus;
    CSimulatorProcess m_simulator;
};
