// A test fixture for a family device that the device simulator runs and that a test reaches the way
// the C interface reaches it: through the KMX manager, on one handle opened on a protocol stack and
// interface, with KMX commands run on it and object access of any size. Each family's test starts
// the simulator with its model and route and opens its device kind and name.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// SetObject of the bytes on the manager's handle, after it ran; the bytes written it answers must
// be all of them after success and none after a failure.
inline std::unique_ptr<CCommandRoot> RunSetObject(CVirtualCommandSet_Manager& manager, uint32_t handle, uint16_t index,
                                                  uint8_t subIndex, const std::vector<uint8_t>& data)
{
    std::unique_ptr<CCommandRoot> command = FamilyTest::MakeKmxCommand(KmxCommandId::CanOpen::kSetObject);
    const uint32_t size = static_cast<uint32_t>(data.size());
    command->SetParameterData(0, &index, sizeof(index));
    command->SetParameterData(1, &subIndex, sizeof(subIndex));
    command->SetParameterData(2, data.data(), size);
    command->SetParameterData(3, &size, sizeof(size));
    manager.ExecuteCommand(command.get(), handle, 0);
    EXPECT_EQ(FamilyTest::Return<uint32_t>(*command, 0), command->GetStatus() == CommandStatus::Successful ? size : 0u)
        << std::hex << FamilyTest::ErrorCodeOf(*command);
    return command;
}

template <class TBase = ::testing::Test>
class CKmxManagerTest : public TBase
{
protected:
    using Bytes = std::vector<uint8_t>;

    // Every device closed on the manual clock, so that no close waits in real time, then the
    // simulator stopped.
    void TearDown() override { CloseManagerAndStopSimulator(m_manager, m_simulator); }

    // Starts the simulator with the arguments; printed is the first line it prints (the port of
    // its pseudo-terminal).
    void StartSimulator(const std::vector<std::string>& arguments, std::string& printed)
    {
        ASSERT_TRUE(m_simulator.Start(arguments));
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
    }

    // A manager of the instance key; the interface is added by its kind ("RS232", "IXXAT") and the
    // device opened on it by the interface's name and the port.
    void OpenDevice(int32_t managerKey, const char* kind, const char* device, const char* stack,
                    const char* interfaceKind, const char* interfaceName, const std::string& port)
    {
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(managerKey);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(kind, device, stack, interfaceKind, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(kind, device, stack, interfaceName, port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    // Runs the command on the KMX handle; answers whether it ended Successful.
    bool Run(CCommandRoot& command)
    {
        m_manager->ExecuteCommand(&command, m_handle, 0);
        return Succeeded(command);
    }

    // Runs the id with the inputs on the KMX handle; answers the command.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = FamilyTest::MakeKmxCommand(commandId);
        int index = 0;
        (FamilyTest::SetInput(*command, index++, inputs), ...);
        Run(*command);
        return command;
    }

    static bool Succeeded(const CCommandRoot& command) { return command.GetStatus() == CommandStatus::Successful; }
    static uint32_t ErrorCodeOf(const CCommandRoot& command) { return FamilyTest::ErrorCodeOf(command); }
    template <class TValue>
    static TValue Return(const CCommandRoot& command, int index)
    {
        return FamilyTest::Return<TValue>(command, index);
    }

    // GetObject of size bytes; answers whether it succeeded, with the data and the count read it
    // returned, and its error code.
    bool TryGetObject(uint16_t index, uint8_t subIndex, uint32_t size, Bytes& data, uint32_t* bytesRead,
                      uint32_t* errorCode = nullptr)
    {
        const auto command = Run(KmxCommandId::CanOpen::kGetObject, index, subIndex, size);
        data = FamilyTest::ReturnBytes(*command, 0);
        *bytesRead = Return<uint32_t>(*command, 1);
        if (errorCode != nullptr)
        {
            *errorCode = ErrorCodeOf(*command);
        }
        return Succeeded(*command);
    }

    // GetObject that is expected to succeed.
    bool GetObject(uint16_t index, uint8_t subIndex, uint32_t size, Bytes& data, uint32_t* bytesRead)
    {
        uint32_t code = 0;
        const bool ok = TryGetObject(index, subIndex, size, data, bytesRead, &code);
        EXPECT_TRUE(ok) << std::hex << index << " " << code;
        return ok;
    }
    Bytes GetObject(uint16_t index, uint8_t subIndex, uint32_t size, uint32_t* read)
    {
        Bytes data;
        GetObject(index, subIndex, size, data, read);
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
