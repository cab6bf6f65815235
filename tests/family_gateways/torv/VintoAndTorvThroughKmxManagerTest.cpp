// The simulated Torv and Vinto drives reached through the KMX manager on "DRIVE 2", "DRIVE 3",
// "CONTROLLER" and "AXIS" over "ZELTO SERIAL V2" / "RS232": objects of any size, the state machine
// and a profile move, the Drive 2 table (position compare, IPM buffer), parameter sets, and the one
// drive id that only Torv answers.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace KmxCommandId;
using Bytes = std::vector<uint8_t>;

struct SRoute
{
    const char* kind;
    const char* device;
};

std::string ModelText(const char* device)
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + (std::string(device) == "TORV" ? "/torv.sim" : "/vinto.sim"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class VintoAndTorvThroughKmxManagerTest : public ::testing::TestWithParam<SRoute>
{
protected:
    void SetUp() override
    {
        const std::string model = m_simulator.WriteFile("drive.sim", ModelText(GetParam().device));
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B36);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam().kind, GetParam().device, "ZELTO SERIAL V2", "RS232",
                                                  &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(GetParam().kind, GetParam().device, "ZELTO SERIAL V2", "RS232", m_port,
                                         &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        CloseManagerAndStopSimulator(m_manager, m_simulator);
    }

    bool IsVinto() const { return std::string(GetParam().device) == "VINTO"; }

    // Runs the id with the inputs on the KMX handle; answers the command.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        int index = 0;
        (SetKmxInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    static bool Succeeded(const CCommandRoot& command) { return command.GetStatus() == CommandStatus::Successful; }

    Bytes GetObject(uint16_t index, uint8_t subIndex, uint32_t size, uint32_t* read)
    {
        const auto command = Run(CanOpen::kGetObject, index, subIndex, size);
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
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(CanOpen::kSetObject);
        const uint32_t size = static_cast<uint32_t>(data.size());
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, data.data(), size);
        command->SetParameterData(3, &size, sizeof(size));
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        EXPECT_EQ(KmxReturn<uint32_t>(*command, 0), Succeeded(*command) ? size : 0u);
        return Succeeded(*command);
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    std::string name = std::string(info.param.kind) + "_" + info.param.device;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}
}

TEST_P(VintoAndTorvThroughKmxManagerTest, ObjectsOfAnySizeTravelWhole)
{
    uint32_t read = 0;
    EXPECT_EQ(GetObject(0x6041, 0, 2, &read).size(), 2u);
    EXPECT_EQ(read, 2u);
    // 20 bytes asked of a shorter name: 20 bytes, the name's length read, zeros after it.
    const std::string expected = IsVinto() ? "Vinto Simulator" : "Torv Simulator";
    Bytes name = GetObject(0x1008, 0, 20, &read);
    EXPECT_EQ(read, expected.size());
    ASSERT_EQ(name.size(), 20u);
    Bytes padded(expected.begin(), expected.end());
    padded.resize(20, 0);
    EXPECT_EQ(name, padded);
    for (const uint32_t size : {1u, 4u, 5u, 255u, 256u, 300u})
    {
        Bytes written(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            written[i] = static_cast<uint8_t>(i * 7 + size);
        }
        ASSERT_TRUE(SetObject(0x2201, 0, written)) << size;
        EXPECT_EQ(GetObject(0x2201, 0, size, &read), written) << size;
    }
}

TEST_P(VintoAndTorvThroughKmxManagerTest, EnablesTheDriveAndMovesTheAxis)
{
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);

    // 1000 relative and immediately, at the profile velocity of 1000 per second.
    const auto move = Run(OperationMode::kMoveToPosition, int32_t{1000}, uint32_t{0}, uint32_t{1});
    ASSERT_TRUE(Succeeded(*move)) << std::hex << KmxErrorCode(*move);
    int32_t position = 0;
    for (int attempt = 0; attempt < 60 && position != 1000; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        position = KmxReturn<int32_t>(*Run(Motion::kGetPositionIs), 0);
    }
    EXPECT_EQ(position, 1000);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Motion::kGetMovementState), 0), 1u);
}

TEST_P(VintoAndTorvThroughKmxManagerTest, Drive2TableReachesTheDevice)
{
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kSetPositionCompareParameter, uint8_t{1}, uint8_t{2}, uint8_t{3},
                               uint16_t{10}, uint16_t{20}, uint16_t{30})));
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kEnablePositionCompare)));
    const auto parameters = Run(InputsOutputs::kGetPositionCompareParameter);
    EXPECT_EQ(KmxReturn<uint8_t>(*parameters, 0), 1);
    EXPECT_EQ(KmxReturn<uint8_t>(*parameters, 2), 3);
    EXPECT_EQ(KmxReturn<uint16_t>(*parameters, 4), 20);

    ASSERT_TRUE(Succeeded(*Run(OperationMode::kClearIpmBuffer)));
    const uint32_t free = KmxReturn<uint32_t>(*Run(OperationMode::kGetFreeIpmBufferSize), 0);
    const auto add = Run(OperationMode::kAddPvtValueToIpmBuffer, uint32_t{0x1000}, static_cast<uint32_t>(-2), uint8_t{10});
    ASSERT_TRUE(Succeeded(*add)) << std::hex << KmxErrorCode(*add);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(OperationMode::kGetFreeIpmBufferSize), 0), free - 1);

    // Codes above the device's limit are refused: the release goes down to the first one taken.
    uint32_t read = 0;
    ASSERT_TRUE(SetObject(0x5F10, 0, {11, 0}));
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kActivatePositionCompare, uint16_t{1}, uint32_t{1})));
    ASSERT_TRUE(Succeeded(*Run(InputsOutputs::kDeactivatePositionCompare, uint16_t{1})));
    EXPECT_EQ(GetObject(0x3151, 1, 2, &read), (Bytes{11, 0}));
    EXPECT_EQ(GetObject(0x2078, 2, 2, &read), (Bytes{0, 0}));
}

TEST_P(VintoAndTorvThroughKmxManagerTest, StoreAsAndLoadUseParameterSetZero)
{
    uint32_t read = 0;
    ASSERT_TRUE(SetObject(0x6081, 0, {7, 0, 0, 0}));
    const auto storeAs = Run(CanOpen::kStoreAs);
    ASSERT_TRUE(Succeeded(*storeAs)) << std::hex << KmxErrorCode(*storeAs);
    ASSERT_TRUE(SetObject(0x6081, 0, {9, 0, 0, 0}));
    const auto load = Run(CanOpen::kLoad);
    ASSERT_TRUE(Succeeded(*load)) << std::hex << KmxErrorCode(*load);
    EXPECT_EQ(GetObject(0x6081, 0, 4, &read), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(GetObject(0x2110, 3, 1, &read), Bytes{0});
}

TEST_P(VintoAndTorvThroughKmxManagerTest, AveragedVelocityIsTorvsOnly)
{
    const auto command = Run(Motion::kGetVelocityIsAveraged);
    if (IsVinto())
    {
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(KmxErrorCode(*command), ErrorCode::kFunctionNotSupported);
    }
    else
    {
        EXPECT_TRUE(Succeeded(*command)) << std::hex << KmxErrorCode(*command);
    }
    const auto serial = Run(Firmware::kGetSerialNumber);
    EXPECT_TRUE(Succeeded(*serial)) << std::hex << KmxErrorCode(*serial);
    EXPECT_EQ(KmxReturn<uint64_t>(*serial, 0), 0x4321u);
}

INSTANTIATE_TEST_SUITE_P(Routes, VintoAndTorvThroughKmxManagerTest,
                         ::testing::Values(SRoute{"DRIVE 2", "TORV"}, SRoute{"DRIVE 2", "VINTO"},
                                           SRoute{"DRIVE 3", "TORV"}, SRoute{"DRIVE 3", "VINTO"},
                                           SRoute{"CONTROLLER", "TORV"}, SRoute{"CONTROLLER", "VINTO"},
                                           SRoute{"AXIS", "TORV"}, SRoute{"AXIS", "VINTO"}),
                         RouteName);
