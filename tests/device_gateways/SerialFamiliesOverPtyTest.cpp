// The serial V2 gateways of the Kora2, Kora3, Brel, Torv and Vinto families, opened through the device
// command set manager over RS232 on the pseudo-terminal of the device simulator playing the
// family's model: expedited reads and writes, a segmented transfer of 1000 bytes each way, and a
// device code passed up unchanged.
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"
#include "device/DeviceCommandSetManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr const char* kStack = "ZELTO SERIAL V2";
constexpr const char* kInterface = "RS232";
constexpr uint32_t kObjectMissing = 0x06020000;

// The command sets: the Kora one (Kora2: node id input, older control byte, 63 bytes a segment,
// read size not announced), Kora3's inputs for it (toggle, more segments and size instead of the
// control byte) and the Kora4 one (Brel, Torv, Vinto: node id from the setting, control byte of
// toggle and last bit, 255 bytes a segment).
enum class ECommands
{
    Kora,
    Kora3,
    Kora4
};

struct SPtyFamily
{
    const char* device;
    const char* model;
    std::unique_ptr<CCommandRoot> (*make)(uint32_t);
    ECommands commands;
    uint32_t family;
};

template <class TCommand> std::unique_ptr<CCommandRoot> Make(uint32_t id)
{
    return std::make_unique<TCommand>(id);
}

const SPtyFamily kFamilies[] = {
    {"KORA2", "kora2.sim", Make<CCommand_DCS_Kora2>, ECommands::Kora, 0x20000},
    {"KORA3", "kora3.sim", Make<CCommand_DCS_Kora3>, ECommands::Kora3, 0x50000},
    {"BREL", "brel.sim", Make<CCommand_DCS_Brel>, ECommands::Kora4, 0x90000},
    {"TORV", "torv.sim", Make<CCommand_DCS_Torv>, ECommands::Kora4, 0x80000},
    {"VINTO", "vinto.sim", Make<CCommand_DCS_Vinto>, ECommands::Kora4, 0x80000},
};

Bytes Pattern(size_t size)
{
    Bytes data(size);
    for (size_t position = 0; position < size; ++position)
    {
        data[position] = static_cast<uint8_t>(position * 7 + 3);
    }
    return data;
}

class SerialFamilyOverPty : public ::testing::TestWithParam<SPtyFamily>
{
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        m_registryRoot =
            std::filesystem::temp_directory_path() / ("dcs-registry-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(m_registryRoot);
        m_registryVariable =
            std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());

        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + GetParam().model);
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile(GetParam().model, text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\FamilySimulator", CSettingsKey::kTypeString, m_port + '\0'));

        m_manager = std::make_unique<CDeviceCommandSetManager>(0x5E21);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam().device, kStack, kInterface, &errorInfo));
        m_handle = m_manager->OpenDevice(GetParam().device, kStack, kInterface, m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        if (m_manager)
        {
            // Closing waits a round of the port-update worker; a manual clock lets it pass at once.
            static CDvxManualClock clock;
            CDvxClock::Replace(&clock);
            CErrorInfo errorInfo;
            m_manager->CloseAllDevices(&errorInfo);
            m_manager.reset();
            CDvxClock::Replace(nullptr);
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
        m_registryVariable.reset();
        std::filesystem::remove_all(m_registryRoot);
    }

    std::unique_ptr<CCommandRoot> Command(uint32_t low) const { return GetParam().make(GetParam().family | low); }

    template <class TValue>
    static void Set(CCommandRoot& command, int index, TValue value)
    {
        ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << index;
    }

    static void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
    {
        ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    static Bytes Returned(const CCommandRoot& command, int index)
    {
        Bytes bytes(command.GetReturnParameterLength(index));
        if (!bytes.empty())
        {
            command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        return bytes;
    }

    static uint32_t CodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    bool Execute(CCommandRoot& command) { return m_manager->ExecuteCommand(&command, m_handle, 0); }

    // An object command: index and subindex first, then the Kora set's node id.
    std::unique_ptr<CCommandRoot> ObjectCommand(uint32_t low, uint16_t index) const
    {
        auto command = Command(low);
        Set<uint16_t>(*command, 0, index);
        Set<uint8_t>(*command, 1, 0);
        if (GetParam().commands == ECommands::Kora)
        {
            Set<uint8_t>(*command, 2, 1);
        }
        return command;
    }

    std::unique_ptr<CCommandRoot> Read(uint16_t index, uint8_t subIndex)
    {
        auto read = ObjectCommand(0x10, index);
        Set<uint8_t>(*read, 1, subIndex);
        Execute(*read);
        return read;
    }

    bool Write(uint16_t index, uint8_t subIndex, const Bytes& data)
    {
        const ECommands commands = GetParam().commands;
        auto write = ObjectCommand(commands == ECommands::Kora4 ? 0x13 : 0x11, index);
        Set<uint8_t>(*write, 1, subIndex);
        const int dataInput = commands == ECommands::Kora ? 3 : 2;
        SetBytes(*write, dataInput, data);
        Set<uint32_t>(*write, dataInput + 1, static_cast<uint32_t>(data.size()));
        return Execute(*write);
    }

    void WriteSegmented(uint16_t index, const Bytes& data)
    {
        const ECommands commands = GetParam().commands;
        const bool kora = commands == ECommands::Kora;
        auto initiate = ObjectCommand(commands == ECommands::Kora4 ? 0x14 : 0x13, index);
        Set<uint32_t>(*initiate, kora ? 3 : 2, static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(Execute(*initiate)) << std::hex << CodeOf(*initiate);
        const size_t most = commands == ECommands::Kora4 ? 255 : 63;
        uint8_t toggle = 0;
        for (size_t offset = 0; offset < data.size(); offset += most)
        {
            const size_t length = std::min(most, data.size() - offset);
            const bool last = offset + length == data.size();
            const Bytes piece(data.begin() + static_cast<long>(offset),
                              data.begin() + static_cast<long>(offset + length));
            auto segment = Command(0x15);
            if (kora)
            {
                Set<uint8_t>(*segment, 1, static_cast<uint8_t>(length | (toggle << 6) | (last ? 0 : 0x80)));
                SetBytes(*segment, 2, piece);
            }
            else if (commands == ECommands::Kora3)
            {
                Set<uint32_t>(*segment, 0, toggle);
                Set<uint32_t>(*segment, 1, last ? 0 : 1);
                Set<uint32_t>(*segment, 2, static_cast<uint32_t>(length));
                SetBytes(*segment, 3, piece);
            }
            else
            {
                Set<uint8_t>(*segment, 0, static_cast<uint8_t>(toggle | (last ? 0x02 : 0)));
                SetBytes(*segment, 1, piece);
            }
            ASSERT_TRUE(Execute(*segment)) << std::hex << CodeOf(*segment) << " at " << offset;
            toggle ^= 1;
        }
    }

    Bytes ReadSegmented(uint16_t index)
    {
        const ECommands commands = GetParam().commands;
        const bool kora4 = commands == ECommands::Kora4;
        auto initiate = ObjectCommand(kora4 ? 0x11 : 0x12, index);
        EXPECT_TRUE(Execute(*initiate)) << std::hex << CodeOf(*initiate);
        Bytes data = kora4 ? Returned(*initiate, 3) : Bytes();
        uint32_t completeSize = 0;
        initiate->GetReturnParameterData(1, &completeSize, 4);
        if (kora4 && completeSize <= data.size())
        {
            return data;
        }
        uint8_t toggle = 0;
        for (int segments = 0; segments < 100; ++segments)
        {
            auto segment = Command(kora4 ? 0x12 : 0x14);
            if (commands == ECommands::Kora3)
            {
                Set<uint32_t>(*segment, 0, toggle);
                Set<uint32_t>(*segment, 1, 63);
            }
            else
            {
                Set<uint8_t>(*segment, kora4 ? 0 : 1, static_cast<uint8_t>(kora4 ? toggle : toggle << 6));
            }
            EXPECT_TRUE(Execute(*segment)) << std::hex << CodeOf(*segment);
            uint32_t control = 0;
            segment->GetReturnParameterData(1, &control, commands == ECommands::Kora3 ? 4 : 1);
            const Bytes piece = Returned(*segment, commands == ECommands::Kora ? 2 : 3);
            data.insert(data.end(), piece.begin(), piece.end());
            const bool last = commands == ECommands::Kora4   ? (control & 0x02) != 0
                              : commands == ECommands::Kora3 ? control == 0
                                                             : (control & 0x80) == 0;
            if (last || CodeOf(*segment) != 0)
            {
                break;
            }
            toggle ^= 1;
        }
        return data;
    }

    std::filesystem::path m_registryRoot;
    std::unique_ptr<CScopedEnvironmentVariable> m_registryVariable;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CDeviceCommandSetManager> m_manager;
    uint32_t m_handle = 0;
};
}

TEST_P(SerialFamilyOverPty, ExpeditedAndSegmentedTransfersEachWay)
{
    ASSERT_TRUE(Write(0x2200, 3, {0x78, 0x56, 0x34, 0x12}));
    auto read = Read(0x2200, 3);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << CodeOf(*read);
    EXPECT_EQ(Returned(*read, 1), (Bytes{0x78, 0x56, 0x34, 0x12}));

    const Bytes data = Pattern(1000);
    WriteSegmented(0x2201, data);
    EXPECT_EQ(ReadSegmented(0x2201), data);
}

TEST_P(SerialFamilyOverPty, DeviceCodeIsPassedUpUnchanged)
{
    auto read = Read(0x5555, 0);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CodeOf(*read), kObjectMissing);
    EXPECT_EQ(Returned(*read, 0), (Bytes{0x00, 0x00, 0x02, 0x06}));
}

INSTANTIATE_TEST_SUITE_P(Families, SerialFamilyOverPty, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<SPtyFamily>& info) {
                             std::string name = info.param.device;
                             return name;
                         });
