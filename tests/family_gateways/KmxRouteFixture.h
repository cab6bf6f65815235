// A test fixture for a family device reached through the KMX manager: the device simulator, one
// handle of a device kind ("DRIVE 2", "AXIS", ...) and device name opened on a protocol stack and
// interface, KMX commands run on it by id, and object access of any size. The route is the test's
// parameter.
#pragma once

#include "core/command/KmxCommandIds.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/SimulatorFixture.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// SetObject of the bytes on the manager's handle, after it ran; the bytes written it answers must
// be all of them after success and none after a failure.
inline std::unique_ptr<CCommandRoot> RunSetObject(CVirtualCommandSet_Manager& manager, uint32_t handle, uint16_t index,
                                                  uint8_t subIndex, const std::vector<uint8_t>& data)
{
    std::unique_ptr<CCommandRoot> command = MakeKmxCommand(KmxCommandId::CanOpen::kSetObject);
    const uint32_t size = static_cast<uint32_t>(data.size());
    command->SetParameterData(0, &index, sizeof(index));
    command->SetParameterData(1, &subIndex, sizeof(subIndex));
    command->SetParameterData(2, data.data(), size);
    command->SetParameterData(3, &size, sizeof(size));
    manager.ExecuteCommand(command.get(), handle, 0);
    EXPECT_EQ(KmxReturn<uint32_t>(*command, 0), command->GetStatus() == CommandStatus::Successful ? size : 0u);
    return command;
}

class CKmxRouteTest : public ::testing::TestWithParam<SKmxRoute>
{
protected:
    using Bytes = std::vector<uint8_t>;

    // Every device closed on the manual clock, so that no close waits in real time, then the
    // simulator stopped.
    void TearDown() override { CloseManagerAndStopSimulator(m_manager, m_simulator); }

    // The simulator runs the model on a pseudo-terminal listed in the machine's port map, and the
    // route's device is opened there over "ZELTO SERIAL V2" / "RS232".
    void StartOnSerialPort(const std::string& modelText)
    {
        const std::string model = m_simulator.WriteFile("device.sim", modelText);
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(Open("ZELTO SERIAL V2", "RS232", "RS232", m_port));
    }

    // The interface is added by its kind ("RS232", "IXXAT") and opened by its name.
    void Open(const char* stack, const char* interfaceKind, const char* interfaceName, const std::string& port)
    {
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B36);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam().kind, GetParam().device, stack, interfaceKind, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(GetParam().kind, GetParam().device, stack, interfaceName, port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    // Runs the id with the inputs on the KMX handle; answers the command.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        int index = 0;
        (FamilyTest::SetInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    static bool Succeeded(const CCommandRoot& command) { return command.GetStatus() == CommandStatus::Successful; }

    Bytes GetObject(uint16_t index, uint8_t subIndex, uint32_t size, uint32_t* read)
    {
        const auto command = Run(KmxCommandId::CanOpen::kGetObject, index, subIndex, size);
        EXPECT_TRUE(Succeeded(*command)) << std::hex << index << " " << KmxErrorCode(*command);
        Bytes data(command->GetReturnParameterLength(0));
        if (!data.empty())
        {
            command->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
        }
        *read = KmxReturn<uint32_t>(*command, 1);
        return data;
    }

    bool SetObject(uint16_t index, uint8_t subIndex, const Bytes& data)
    {
        return Succeeded(*RunSetObject(*m_manager, m_handle, index, subIndex, data));
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};
