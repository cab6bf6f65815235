// The simulated Kora drive reached through the KMX manager on "DRIVE" and "DRIVE 2" over
// "ZELTO_RS232" / "RS232": the axis moved and homed, the states, faults and the error history,
// store and restore with their time-outs, inputs and outputs, the Drive 2 recorder commands, the
// gateway settings of a Kora that serves as a serial-to-CAN gateway, and the switching between the
// word transfers and the segment commands when the device serves an object on one way only.
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora2/Kora2TestSupport.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Kora2Test::ErrorCodeOf;
using Kora2Test::Return;
using Kora2Test::ReturnBytes;

constexpr uint8_t kNodeId = 1;
// Answers come within this time even on a loaded machine.
constexpr uint32_t kAnswerTimeout = 1000;
// Milliseconds the device stays silent after a reset.
constexpr uint32_t kResetTime = 300;

// The simulator's control object: sub 1 raises a device error, sub 3 gives the object that sub 2
// names (index << 16 | subindex << 8) a value the host cannot write.
constexpr uint16_t kSimulatorControl = 0x5F00;
// Its knobs: the highest function number, and the objects (index << 8 | subindex) that the word
// transfers and the segment commands answer with "Object does not exist".
constexpr uint16_t kFunctionLimit = 0x5F10;
constexpr uint16_t kWordTransferRefusals = 0x5F12;
constexpr uint16_t kSegmentRefusals = 0x5F13;
// What each way answers for an object the device lacks; a knob's refusal is "Object does not
// exist" on both.
constexpr uint32_t kMissingOnTheSegmentWay = 0x06020000;
constexpr uint32_t kMissingOnTheWordTransfers = 0x0F00FFF5;
constexpr uint32_t kRefusedByTheKnob = 0x0F00FFF5;

constexpr uint32_t Refusal(uint16_t index, uint8_t subIndex)
{
    return static_cast<uint32_t>(index) << 8 | subIndex;
}

std::string VirtualDeviceName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::strcmp(info.param, "DRIVE") == 0 ? "Drive" : "Drive2";
}

class KoraOnSimulatorDriveTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const std::string model = std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora.sim";
        ASSERT_TRUE(m_simulator.Start(
            {"--pty", "--register-port", "-cf:" + model, "--reset-time:" + std::to_string(kResetTime)}));
        std::string port;
        ASSERT_TRUE(m_simulator.ReadLine(port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B39);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam(), "KORA", "ZELTO_RS232", "RS232", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(GetParam(), "KORA", "ZELTO_RS232", "RS232", port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &kNodeId, 1, &errorInfo));
        SetTimeout(kAnswerTimeout);
    }

    void TearDown() override
    {
        CloseManagerAndStopSimulator(m_manager, m_simulator);
    }

    void SetTimeout(uint32_t timeout)
    {
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, timeout, true, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    uint32_t GetTimeout()
    {
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        CErrorInfo errorInfo;
        EXPECT_TRUE(m_manager->GetProtocolStackSettings(m_handle, &baudrate, &timeout, &errorInfo));
        return timeout;
    }

    // The command of the id with the given inputs set in order, after it ran.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = Kora2Test::MakeKmxCommand(commandId);
        int index = 0;
        (Kora2Test::SetInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    // Runs the command and expects it to succeed.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> RunOk(uint32_t commandId, TInputs... inputs)
    {
        auto command = Run(commandId, inputs...);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful)
            << std::hex << commandId << ": " << ErrorCodeOf(*command);
        return command;
    }

    std::unique_ptr<CCommandRoot> GetObject(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        return Run(0x10001, index, subIndex, size);
    }

    std::unique_ptr<CCommandRoot> SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
    {
        auto command = Kora2Test::MakeKmxCommand(0x10002);
        const auto size = static_cast<uint32_t>(data.size());
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, data.data(), size);
        command->SetParameterData(3, &size, sizeof(size));
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    template <class TValue>
    TValue ReadValue(uint16_t index, uint8_t subIndex)
    {
        const auto command = GetObject(index, subIndex, sizeof(TValue));
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful)
            << std::hex << index << ": " << ErrorCodeOf(*command);
        TValue value{};
        const std::vector<uint8_t> data = ReturnBytes(*command, 0);
        std::memcpy(&value, data.data(), std::min(sizeof(value), data.size()));
        return value;
    }

    template <class TValue>
    void WriteValue(uint16_t index, uint8_t subIndex, TValue value)
    {
        std::vector<uint8_t> data(sizeof(value));
        std::memcpy(data.data(), &value, sizeof(value));
        const auto command = SetObject(index, subIndex, data);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful)
            << std::hex << index << ": " << ErrorCodeOf(*command);
    }

    // A value of the device's own (an actual value, a limit) that the host cannot write.
    void SetDeviceValue(uint16_t index, uint8_t subIndex, uint32_t value)
    {
        WriteValue<uint32_t>(kSimulatorControl, 2, static_cast<uint32_t>(index) << 16 | subIndex << 8);
        WriteValue<uint32_t>(kSimulatorControl, 3, value);
    }

    uint8_t StateByte() { return static_cast<uint8_t>(ReadValue<uint16_t>(0x6041, 0)); }

    // Polls until the condition holds, at most 10 s.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    bool IsDrive2() const { return std::strcmp(GetParam(), "DRIVE 2") == 0; }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};
} // namespace

TEST_P(KoraOnSimulatorDriveTest, TheAxisMovesToEachTargetByTheControlwordOfItsKind)
{
    // From switch on disabled through ready to switch on to operation enabled.
    EXPECT_EQ(StateByte(), 0x60);
    RunOk(0xE0008);
    EXPECT_EQ(StateByte() & 0x6F, 0x27);
    EXPECT_NE(Return<int32_t>(*RunOk(0xE0007), 0), 0);
    WriteValue<uint32_t>(0x6081, 0, 5000);

    const struct
    {
        int32_t target;
        int32_t absolute;
        int32_t immediately;
        uint16_t controlword;
        int32_t reached;
    } cases[] = {
        {1000, 0, 1, 0x007F, 1000},
        {500, 0, 1, 0x007F, 1500},
        {-700, 1, 0, 0x001F, -700},
        {300, 1, 1, 0x003F, 300},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.target);
        RunOk(0xA0094, entry.target, entry.absolute, entry.immediately);
        EXPECT_EQ(ReadValue<int32_t>(0x607A, 0), entry.target);
        EXPECT_EQ(ReadValue<uint16_t>(0x6040, 0), entry.controlword);
        int32_t position = 0;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                position = Return<int32_t>(*RunOk(0x90004), 0);
                return position == entry.reached;
            }))
            << position;
        EXPECT_NE(Return<int32_t>(*RunOk(0x90001), 0), 0);
    }

    RunOk(0xE0006);
    EXPECT_EQ(StateByte(), 0x60);
}

TEST_P(KoraOnSimulatorDriveTest, HomingEndsAtTheHomePositionAndAMissingHomePositionReadsAsZero)
{
    WriteValue<int32_t>(0x2081, 0, 1234);
    RunOk(0xA0001, int8_t{6});
    RunOk(0xE0008);
    RunOk(0xA0081, int8_t{-3});
    EXPECT_EQ(ReadValue<int8_t>(0x6098, 0), -3);
    EXPECT_EQ(ReadValue<uint16_t>(0x6040, 0), 0x001F);
    EXPECT_EQ(Return<int32_t>(*RunOk(0x90004), 0), 1234);
    const auto state = RunOk(0xA0086);
    EXPECT_NE(Return<int32_t>(*state, 0), 0);
    EXPECT_EQ(Return<int32_t>(*state, 1), 0);
    RunOk(0xA0084);
    EXPECT_EQ(ReadValue<uint16_t>(0x6040, 0), 0x000F);

    const auto withHomePosition = RunOk(0xA0082);
    EXPECT_EQ(Return<uint32_t>(*withHomePosition, 0), 1000U);
    EXPECT_EQ(Return<uint16_t>(*withHomePosition, 4), 500);
    EXPECT_EQ(Return<int32_t>(*withHomePosition, 5), 1234);

    // Neither way knows the home position: "Object does not exist" is no failure.
    WriteValue<uint32_t>(kWordTransferRefusals, 1, Refusal(0x2081, 0));
    WriteValue<uint32_t>(kSegmentRefusals, 1, Refusal(0x2081, 0));
    const auto withoutHomePosition = Run(0xA0082);
    ASSERT_EQ(withoutHomePosition->GetStatus(), CommandStatus::Successful) << std::hex
                                                                           << ErrorCodeOf(*withoutHomePosition);
    EXPECT_EQ(Return<uint32_t>(*withoutHomePosition, 1), 100U);
    EXPECT_EQ(Return<uint32_t>(*withoutHomePosition, 2), 10U);
    EXPECT_EQ(Return<uint16_t>(*withoutHomePosition, 4), 500);
    EXPECT_EQ(Return<int32_t>(*withoutHomePosition, 5), 0);
    RunOk(0xA0085, int32_t{77});
}

TEST_P(KoraOnSimulatorDriveTest, DeviceErrorsFaultTheDriveAndStandInTheErrorHistory)
{
    RunOk(0xE0008);
    EXPECT_EQ(Return<int32_t>(*RunOk(0xE0001), 0), 0);
    WriteValue<uint32_t>(kSimulatorControl, 1, 0x2310);
    WriteValue<uint32_t>(kSimulatorControl, 1, 0x3210);
    EXPECT_EQ(StateByte(), 0x28);
    EXPECT_NE(Return<int32_t>(*RunOk(0xE0001), 0), 0);
    EXPECT_EQ(Return<int32_t>(*RunOk(0xE0007), 0), 0);

    EXPECT_EQ(Return<uint8_t>(*RunOk(0x50012), 0), 2);
    // The newest error is entry 1.
    EXPECT_EQ(Return<uint32_t>(*RunOk(0x50013, uint8_t{1}), 0), 0x3210U);
    EXPECT_EQ(Return<uint32_t>(*RunOk(0x50013, uint8_t{2}), 0), 0x2310U);

    // A drive in fault is not enabled, and no device error says why.
    const auto enable = Run(0xE0008);
    EXPECT_EQ(enable->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*enable), 0U);
    EXPECT_EQ(StateByte(), 0x28);

    RunOk(0xE0002);
    EXPECT_EQ(Return<int32_t>(*RunOk(0xE0001), 0), 0);
    EXPECT_NE(Return<int32_t>(*RunOk(0xE0005), 0), 0);
    EXPECT_EQ(ReadValue<uint8_t>(0x1001, 0), 0);
    RunOk(0xE0008);
    EXPECT_EQ(StateByte() & 0x6F, 0x27);
    // The history stays after the fault reset.
    EXPECT_EQ(Return<uint8_t>(*RunOk(0x50012), 0), 2);
}

TEST_P(KoraOnSimulatorDriveTest, StoreAndRestorePutTheTimeOutBackAndAResetLoadsWhatWasStored)
{
    const auto resetAndRead = [this]
    {
        // ResetDevice of the scanning set, waiting for the device.
        RunOk(0xD0024, int32_t{0}, int32_t{1});
        return ReadValue<uint32_t>(0x2200, 3);
    };
    const struct
    {
        uint32_t storeId;
        uint32_t value;
    } stores[] = {{0x10004, 5}, {0xB0011, 6}, {0xD0023, 7}};
    for (const auto& entry : stores)
    {
        SCOPED_TRACE(std::to_string(entry.storeId));
        WriteValue<uint32_t>(0x2200, 3, entry.value);
        RunOk(entry.storeId);
        EXPECT_EQ(GetTimeout(), kAnswerTimeout);
        WriteValue<uint32_t>(0x2200, 3, 99);
        EXPECT_EQ(resetAndRead(), entry.value);
    }
    for (const uint32_t restoreId : {0x10003U, 0xB0012U})
    {
        SCOPED_TRACE(std::to_string(restoreId));
        WriteValue<uint32_t>(0x2200, 3, 8);
        RunOk(0x10004);
        RunOk(restoreId);
        EXPECT_EQ(GetTimeout(), kAnswerTimeout);
        EXPECT_EQ(resetAndRead(), 0U);
    }
}

TEST_P(KoraOnSimulatorDriveTest, AResetWithoutWaitingIsFollowedByTheRebootWaitOfEitherSet)
{
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<CCommandRoot>()> reset;
        uint32_t waitId;
    } cases[] = {
        {"error handling", [this] { return Run(0x50001, int32_t{0}, uint32_t{60000}); }, 0x50002},
        {"scanning", [this] { return Run(0xD0024, int32_t{1}, int32_t{0}); }, 0xD0025},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        RunOk(0xE0008);
        const auto reset = entry.reset();
        ASSERT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*reset);
        if (entry.waitId == 0x50002)
        {
            RunOk(entry.waitId, uint32_t{60000});
        }
        else
        {
            RunOk(entry.waitId);
        }
        // The device answers again, from switch on disabled.
        EXPECT_EQ(StateByte(), 0x60);
    }
}

TEST_P(KoraOnSimulatorDriveTest, InputFunctionsThePositionMarkerAndTheAnalogInputs)
{
    WriteValue<uint16_t>(0x2071, 2, 0x0000);
    WriteValue<uint16_t>(0x2071, 3, 0x0020);
    WriteValue<uint16_t>(0x2071, 4, 0x0000);
    RunOk(0x80001, uint16_t{1}, uint16_t{5}, int32_t{1}, int32_t{0}, int32_t{1});
    EXPECT_EQ(ReadValue<uint16_t>(0x2070, 1), 5);
    EXPECT_EQ(ReadValue<uint16_t>(0x2071, 2), 0x0020);
    EXPECT_EQ(ReadValue<uint16_t>(0x2071, 3), 0x0000);
    EXPECT_EQ(ReadValue<uint16_t>(0x2071, 4), 0x0020);

    // The marker input takes function 3; released, it takes the highest function the device allows.
    RunOk(0x80013, uint16_t{2}, int32_t{0});
    EXPECT_EQ(ReadValue<uint16_t>(0x2070, 2), 3);
    EXPECT_EQ(ReadValue<uint16_t>(0x2071, 2), 0x0028);
    EXPECT_EQ(ReadValue<uint16_t>(0x2071, 3), 0x0000);
    WriteValue<uint16_t>(kFunctionLimit, 0, 14);
    RunOk(0x80014, uint16_t{2});
    EXPECT_EQ(ReadValue<uint16_t>(0x2070, 2), 14);
    EXPECT_EQ(ReadValue<uint16_t>(0x2071, 2), 0x0020);

    SetDeviceValue(0x207C, 1, 0xFC18);
    EXPECT_EQ(Return<uint16_t>(*RunOk(0x80007, uint16_t{1}), 0), 64536);
    EXPECT_EQ(Return<int32_t>(*RunOk(0x80008, uint16_t{1}), 0), -1000);
}

TEST_P(KoraOnSimulatorDriveTest, TheRecorderCommandsServeOnDrive2Only)
{
    if (!IsDrive2())
    {
        const auto parameter = Run(0x30001, uint16_t{10}, uint16_t{0});
        EXPECT_EQ(parameter->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*parameter), ErrorCode::kFunctionNotSupported);
        return;
    }
    WriteValue<uint16_t>(0x2011, 0, 0x001F);
    WriteValue<uint16_t>(0x2010, 0, 0x0003);
    RunOk(0x30004);
    EXPECT_EQ(ReadValue<uint16_t>(0x2011, 0), 0x0010);
    EXPECT_EQ(ReadValue<uint16_t>(0x2010, 0), 0x0001);
    RunOk(0x30012);
    EXPECT_EQ(Return<int32_t>(*RunOk(0x30014), 0), 0);

    RunOk(0x30005, uint8_t{2}, uint16_t{0x6064}, uint8_t{0}, uint8_t{4});
    EXPECT_EQ(ReadValue<uint16_t>(0x2015, 2), 0x6064);
    EXPECT_EQ(ReadValue<uint16_t>(0x2016, 2), 0);
    EXPECT_EQ(ReadValue<uint16_t>(0x2014, 0), 2);

    // Fifteen samples of one 4-byte channel: the device answers 60 bytes of the 100 asked.
    WriteValue<uint32_t>(0x2200, 3, 0x11223344);
    RunOk(0x30005, uint8_t{1}, uint16_t{0x2200}, uint8_t{3}, uint8_t{4});
    SetDeviceValue(0x2018, 0, 15);
    RunOk(0x30001, uint16_t{10}, uint16_t{0});
    RunOk(0x30011);
    RunOk(0x30013);
    EXPECT_NE(Return<int32_t>(*RunOk(0x30015), 0), 0);
    EXPECT_TRUE(WaitFor([this] { return Return<int32_t>(*RunOk(0x30014), 0) == 0; }));
    const auto buffer = RunOk(0x30031, uint32_t{100});
    std::vector<uint8_t> expected;
    for (int sample = 0; sample < 15; ++sample)
    {
        expected.insert(expected.end(), {0x44, 0x33, 0x22, 0x11});
    }
    expected.resize(100, 0);
    EXPECT_EQ(ReturnBytes(*buffer, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*buffer, 1), 60U);
    EXPECT_EQ(Return<uint16_t>(*buffer, 2), 0);
    EXPECT_EQ(Return<uint16_t>(*buffer, 3), 15);
    EXPECT_EQ(Return<uint16_t>(*buffer, 4), 15);
}

TEST_P(KoraOnSimulatorDriveTest, GatewaySettingWritesCodeAndTimeOutStoresThemAndResetsTheDevice)
{
    const uint32_t timeout = 500;
    SetTimeout(timeout);
    WriteValue<uint8_t>(0x2000, 0, 0x7F);
    EXPECT_EQ(Return<uint32_t>(*RunOk(0xD0011), 0), 127U);
    // The RS232 rate of baud-rate code 5, and the name read in segments.
    EXPECT_EQ(Return<uint32_t>(*RunOk(0xD0021), 0), 115200U);
    const std::vector<uint8_t> name = ReturnBytes(*RunOk(0xD0003), 0);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Kora Simulator");
    const struct
    {
        uint32_t bitRate;
        uint16_t code;
    } cases[] = {{250000, 3}, {1000000, 0}, {0xFFFFFFFF, 9}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.bitRate);
        // An enabled drive shows that the device went through a reset.
        RunOk(0xE0008);
        RunOk(0xF0002, entry.bitRate);
        EXPECT_EQ(GetTimeout(), timeout);
        EXPECT_EQ(StateByte(), 0x60);
        // Stored before the reset, the code and the gateway time-out outlive it.
        EXPECT_EQ(ReadValue<uint16_t>(0x2001, 0), entry.code);
        EXPECT_EQ(ReadValue<uint16_t>(0x2005, 0), 475);
        EXPECT_EQ(Return<uint32_t>(*RunOk(0xF0001), 0), entry.bitRate);
    }
    EXPECT_EQ(Return<uint32_t>(*RunOk(0xD0011), 0), 127U);
}

TEST_P(KoraOnSimulatorDriveTest, AnObjectServedOnOneWayOnlySwitchesTheWayForLaterTransfers)
{
    // An object the device lacks fails on both ways; the error is that of the way tried first.
    const auto firstWayError = [this]
    {
        const auto command = GetObject(0x3FFF, 0, 4);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        return ErrorCodeOf(*command);
    };
    EXPECT_EQ(firstWayError(), kMissingOnTheSegmentWay);

    std::vector<uint8_t> data(60);
    for (size_t position = 0; position < data.size(); ++position)
    {
        data[position] = static_cast<uint8_t>(position * 7 + 1);
    }
    const struct
    {
        uint16_t knob;
        uint16_t index;
        uint8_t subIndex;
        uint32_t errorAfterwards;
    } cases[] = {
        // The segment commands refuse the object: the word transfers serve it and stay.
        {kSegmentRefusals, 0x2201, 0, kMissingOnTheWordTransfers},
        // Then the word transfers refuse another one: back to the segment commands.
        {kWordTransferRefusals, 0x2200, 3, kMissingOnTheSegmentWay},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.index);
        WriteValue<uint32_t>(entry.knob, 1, Refusal(entry.index, entry.subIndex));
        const std::vector<uint8_t> value(data.begin(), data.begin() + (entry.index == 0x2201 ? 60 : 4));
        const auto write = SetObject(entry.index, entry.subIndex, value);
        ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*write);
        EXPECT_EQ(Return<uint32_t>(*write, 0), value.size());
        EXPECT_EQ(firstWayError(), entry.errorAfterwards);
        const auto read = GetObject(entry.index, entry.subIndex, static_cast<uint32_t>(value.size()));
        ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
        EXPECT_EQ(ReturnBytes(*read, 0), value);
        EXPECT_EQ(firstWayError(), entry.errorAfterwards);
        WriteValue<uint32_t>(entry.knob, 1, 0);
    }

    // Refused on both ways, the transfer fails with the current way's answer and the way stays.
    WriteValue<uint32_t>(kWordTransferRefusals, 1, Refusal(0x2200, 2));
    WriteValue<uint32_t>(kSegmentRefusals, 1, Refusal(0x2200, 2));
    const auto refused = GetObject(0x2200, 2, 2);
    EXPECT_EQ(refused->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*refused), kRefusedByTheKnob);
    EXPECT_EQ(firstWayError(), kMissingOnTheSegmentWay);
}

INSTANTIATE_TEST_SUITE_P(VirtualDevices, KoraOnSimulatorDriveTest, ::testing::Values("DRIVE", "DRIVE 2"),
                         VirtualDeviceName);
