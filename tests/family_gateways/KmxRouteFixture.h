// A test fixture for a family device reached through the KMX manager: the device simulator, one
// handle of a device kind ("DRIVE 2", "AXIS", ...) and device name opened on a protocol stack and
// interface, KMX commands run on it by id, and object access of any size. The route is the test's
// parameter.
#pragma once

#include "tests/family_gateways/KmxManagerFixture.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

struct SKmxRoute
{
    const char* kind;
    const char* device;
};

// The route as a test name: kind and device with '_' for blanks.
inline std::string KmxRouteName(const ::testing::TestParamInfo<SKmxRoute>& info)
{
    std::string name = std::string(info.param.kind) + "_" + info.param.device;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

class CKmxRouteTest : public CKmxManagerTest<::testing::TestWithParam<SKmxRoute>>
{
protected:
    // The simulator runs the model on a pseudo-terminal listed in the machine's port map, and the
    // route's device is opened there over "ZELTO SERIAL V2" / "RS232".
    void StartOnSerialPort(const std::string& modelText)
    {
        const std::string model = m_simulator.WriteFile("device.sim", modelText);
        ASSERT_NO_FATAL_FAILURE(StartSimulator({"--pty", "--register-port", "-cf:" + model}, m_port));
        ASSERT_NO_FATAL_FAILURE(Open("ZELTO SERIAL V2", "RS232", "RS232", m_port));
    }

    // The interface is added by its kind ("RS232", "IXXAT") and opened by its name.
    void Open(const char* stack, const char* interfaceKind, const char* interfaceName, const std::string& port)
    {
        OpenDevice(0x4B36, GetParam().kind, GetParam().device, stack, interfaceKind, interfaceName, port);
    }
};
