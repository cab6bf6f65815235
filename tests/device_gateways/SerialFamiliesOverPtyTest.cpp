// The serial gateways of every family but Kora4 and Dekt, opened through the device command set
// manager over RS232 on the pseudo-terminal of the device simulator playing the family's model:
// expedited reads and writes, a segmented transfer of 1000 bytes each way, and a device code
// passed up unchanged. ZeltoSerialV2 for Kora2, Kora3, Soriv, Lumo2, Prax, Brel, Torv and Vinto,
// ZeltoSerialV1 for Kora and Kora2, InfoteamSerial for Lumo.
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/Command_DCS_Prax.h"
#include "device/Command_DCS_Soriv.h"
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
constexpr const char* kInterface = "RS232";
// CANopen's abort code for an object that does not exist. It travels low byte first, so the last
// test finds it as 00 00 02 06 in return 0.
constexpr uint32_t kObjectMissing = 0x06020000;

// The template argument fixes how many bytes the input gets, so callers spell it out: Set<uint8_t>
// hands over one byte, Set<uint32_t> four. A failed assertion marks the test as failed but leaves
// only this helper; the caller carries on.
template <class TValue> void Set(CCommandRoot& command, int index, TValue value)
{
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << index;
}

void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
{
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// The length is asked first, so the vector has exactly the size of the return; a return of length
// 0 gives an empty vector without fetching data.
Bytes Returned(const CCommandRoot& command, int index)
{
    Bytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

uint32_t ReturnedNumber(const CCommandRoot& command, int index)
{
    uint32_t value = 0;
    // At most 4 bytes are fetched into a zeroed value, so a one-byte control byte widens to the
    // same number on a little-endian host, and a return of length 0 reads as 0.
    command.GetReturnParameterData(index, &value, std::min<uint32_t>(4, command.GetReturnParameterLength(index)));
    return value;
}

// A command set as the tests drive it: the ids of the object and segment commands, the inputs of
// an object command's address, index and subindex (answering the input that follows them: the
// data of a write, the size of an initiated write), where a write's byte count goes, and how a
// segment is asked for and read.
struct SCommandSet
{
    int (*setObject)(CCommandRoot& command, uint16_t index, uint8_t subIndex);
    // These are the low parts of the ids; Command() adds the family's bits. The sets fill them by
    // position, and kKora4Set's numbers run in another order: its write is 0x13 and its initiated
    // read 0x11, where the others have 0x11 and 0x12.
    uint32_t read, write, initiateRead, initiateWrite, segmentRead, segmentWrite;
    // The input of a write's byte count; -1 when the data input's own length counts.
    int writeSize;
    // The most bytes WriteSegmented puts in one segment. It must fit the count field of the
    // family: 63 for six bits beside toggle and more bit, 127 for seven bits beside the last bit,
    // 255 for a length byte.
    size_t segmentMax;
    // The initiated read returns the size (1) and the first bytes (3).
    bool initiateReadCarriesData;
    // The toggle comes in as 0 or 1 and each set shifts it to its own bit; last is true for the
    // final piece, which some sets send inverted as a more-segments mark.
    void (*setWriteSegment)(CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece);
    void (*setReadSegment)(CCommandRoot& command, uint8_t toggle);
    // The bytes of a read segment; last when the device said it was the last.
    Bytes (*takeReadSegment)(const CCommandRoot& command, bool& last);
};

// Kora (Kora, Kora2): index, subindex, node id; the control byte of count, toggle (bit 6) and more
// segments (bit 7).
const SCommandSet kKoraSet = {
    [](CCommandRoot& command, uint16_t index, uint8_t subIndex) {
        Set<uint16_t>(command, 0, index);
        Set<uint8_t>(command, 1, subIndex);
        Set<uint8_t>(command, 2, 1);
        // Input 3 takes the data of a write or the size of an initiated write; the byte count of a
        // plain write then goes to input 4, the set's writeSize.
        return 3;
    },
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 4, 63, false,
    [](CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece) {
        // A full piece of 63 with toggle 1 and more to come gives 0x3F | 0x40 | 0x80 = 0xFF. The
        // last piece of 1000 bytes is the 16th, with 55 bytes and toggle 1, and gives 0x37 | 0x40
        // = 0x77.
        Set<uint8_t>(command, 1, static_cast<uint8_t>(piece.size() | (toggle << 6) | (last ? 0 : 0x80)));
        SetBytes(command, 2, piece);
    },
    [](CCommandRoot& command, uint8_t toggle) { Set<uint8_t>(command, 1, static_cast<uint8_t>(toggle << 6)); },
    [](const CCommandRoot& command, bool& last) {
        // Bit 7 says that more follows, so the segment is the last when it is clear; in kLumoSet
        // the same bit means the opposite.
        last = (ReturnedNumber(command, 1) & 0x80) == 0;
        return Returned(command, 2);
    }};

// Index and subindex only; toggle, more segments and size as inputs of their own (Kora3, Soriv).
int SetIndexOnly(CCommandRoot& command, uint16_t index, uint8_t subIndex)
{
    Set<uint16_t>(command, 0, index);
    Set<uint8_t>(command, 1, subIndex);
    // The next free input is 2, with a write's byte count after it at 3. The Kora4 families share
    // this layout.
    return 2;
}
void SetToggleMoreSize(CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece)
{
    Set<uint32_t>(command, 0, toggle);
    // The command wants to know whether more follows, so the last mark is turned round.
    Set<uint32_t>(command, 1, last ? 0 : 1);
    Set<uint32_t>(command, 2, static_cast<uint32_t>(piece.size()));
    SetBytes(command, 3, piece);
}
void SetToggleAndSize(CCommandRoot& command, uint8_t toggle)
{
    Set<uint32_t>(command, 0, toggle);
    // Shared by Kora3 and Soriv. ReadSegmented appends whatever length comes back and stops on the
    // last mark, so the size asked for here need not match segmentMax.
    Set<uint32_t>(command, 1, 63);
}
Bytes TakeMoreSegments(const CCommandRoot& command, bool& last)
{
    last = ReturnedNumber(command, 1) == 0;
    return Returned(command, 3);
}
const SCommandSet kKora3Set = {SetIndexOnly, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 3, 63, false,
                               SetToggleMoreSize, SetToggleAndSize, TakeMoreSegments};
const SCommandSet kSorivSet = {SetIndexOnly, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 3, 255, true,
                               SetToggleMoreSize, SetToggleAndSize, TakeMoreSegments};

// Kora4 (Brel, Torv, Vinto): node id from the setting; the control byte of toggle and last bit.
const SCommandSet kKora4Set = {
    SetIndexOnly, 0x10, 0x13, 0x11, 0x14, 0x12, 0x15, 3, 255, true,
    [](CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece) {
        // Toggle in bit 0, last in bit 1. 1000 bytes go out as 255, 255, 255 and 235, so the
        // control bytes are 0, 1, 0 and 3.
        Set<uint8_t>(command, 0, static_cast<uint8_t>(toggle | (last ? 0x02 : 0)));
        SetBytes(command, 1, piece);
    },
    [](CCommandRoot& command, uint8_t toggle) { Set<uint8_t>(command, 0, toggle); },
    [](const CCommandRoot& command, bool& last) {
        last = (ReturnedNumber(command, 1) & 0x02) != 0;
        return Returned(command, 3);
    }};

// Prax and Lumo2: an address before index and subindex; segments of length and control byte
// (toggle, last bit).
void SetLengthAndControl(CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece)
{
    // The length has one byte, so segmentMax must not go above 255; a piece of 256 would be
    // announced as 0.
    Set<uint8_t>(command, 0, static_cast<uint8_t>(piece.size()));
    Set<uint8_t>(command, 1, static_cast<uint8_t>(toggle | (last ? 0x02 : 0)));
    SetBytes(command, 2, piece);
}
void SetControlByte(CCommandRoot& command, uint8_t toggle)
{
    Set<uint8_t>(command, 0, toggle);
}
Bytes TakeLengthAndControl(const CCommandRoot& command, bool& last)
{
    // The control byte is return 2 here, after the length, whereas kKora4Set finds it in return 1.
    last = (ReturnedNumber(command, 2) & 0x02) != 0;
    return Returned(command, 3);
}
const SCommandSet kPraxSet = {
    [](CCommandRoot& command, uint16_t index, uint8_t subIndex) {
        Set<uint8_t>(command, 0, 1);
        Set<uint16_t>(command, 1, index);
        Set<uint8_t>(command, 2, subIndex);
        return 3;
    },
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 4, 255, false, SetLengthAndControl, SetControlByte, TakeLengthAndControl};
// Network 0, node 3 of the controller's model.
const SCommandSet kLumo2Set = {
    [](CCommandRoot& command, uint16_t index, uint8_t subIndex) {
        Set<uint16_t>(command, 0, 0);
        Set<uint8_t>(command, 1, 3);
        Set<uint16_t>(command, 2, index);
        Set<uint8_t>(command, 3, subIndex);
        // Four address inputs come first, so the data is input 4. The command has no byte count
        // input, hence the -1 for writeSize.
        return 4;
    },
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, -1, 255, false, SetLengthAndControl, SetControlByte, TakeLengthAndControl};

// Lumo: port 1, node 2 of the controller's model; the control byte of count (bits 0 to 6) and last
// bit (7), no toggle.
const SCommandSet kLumoSet = {
    [](CCommandRoot& command, uint16_t index, uint8_t subIndex) {
        Set<uint8_t>(command, 0, 1);
        Set<uint16_t>(command, 1, index);
        Set<uint8_t>(command, 2, subIndex);
        // The node follows the object as input 3, unlike Prax and Lumo2, where the address comes
        // before the index.
        Set<uint8_t>(command, 3, 2);
        return 4;
    },
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, -1, 127, false,
    [](CCommandRoot& command, uint8_t, bool last, const Bytes& piece) {
        Set<uint8_t>(command, 0, 1);
        // 1000 bytes make seven pieces of 127 and one of 111, whose control byte is 0x6F | 0x80 =
        // 0xEF. The toggle that WriteSegmented keeps flipping is ignored.
        Set<uint8_t>(command, 1, static_cast<uint8_t>(piece.size() | (last ? 0x80 : 0)));
        SetBytes(command, 2, piece);
    },
    [](CCommandRoot& command, uint8_t) { Set<uint8_t>(command, 0, 1); },
    [](const CCommandRoot& command, bool& last) {
        last = (ReturnedNumber(command, 1) & 0x80) != 0;
        return Returned(command, 2);
    }};

struct SPtyFamily
{
    // The test's name.
    const char* name;
    // The name the manager knows the device by. It can differ from the test's name: LUMO2 opens
    // "KORA2 P" and LUMO opens "KORA P".
    const char* device;
    const char* stack;
    const char* model;
    // The simulator's wire option, or nothing for the family's own wire.
    const char* wire;
    std::unique_ptr<CCommandRoot> (*make)(uint32_t);
    const SCommandSet* commands;
    // The upper bits of the family's command ids, joined with the low id of the set: 0x50000 and
    // 0x14 make 0x50014, the segment read of Kora3.
    uint32_t family;
};

// Each instantiation has the same signature, so the table can hold it as a plain function pointer
// whatever the command class.
template <class TCommand> std::unique_ptr<CCommandRoot> Make(uint32_t id)
{
    return std::make_unique<TCommand>(id);
}

constexpr const char* kSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kSerialV1 = "ZELTO_RS232";

// KORA2 stands here twice, once for each stack, and only its V1 row tells the simulator which wire
// to use. TORV and VINTO share their id bits and differ in command class, device name and model.
const SPtyFamily kFamilies[] = {
    {"KORA2", "KORA2", kSerialV2, "kora2.sim", "", Make<CCommand_DCS_Kora2>, &kKoraSet, 0x20000},
    {"KORA3", "KORA3", kSerialV2, "kora3.sim", "", Make<CCommand_DCS_Kora3>, &kKora3Set, 0x50000},
    {"SORIV", "SORIV", kSerialV2, "soriv.sim", "", Make<CCommand_DCS_Soriv>, &kSorivSet, 0x60000},
    {"LUMO2", "KORA2 P", kSerialV2, "lumo2.sim", "", Make<CCommand_DCS_Lumo2>, &kLumo2Set, 0x30000},
    {"PRAX", "PRAX", kSerialV2, "prax.sim", "", Make<CCommand_DCS_Prax>, &kPraxSet, 0x40000},
    {"BREL", "BREL", kSerialV2, "brel.sim", "", Make<CCommand_DCS_Brel>, &kKora4Set, 0x90000},
    {"TORV", "TORV", kSerialV2, "torv.sim", "", Make<CCommand_DCS_Torv>, &kKora4Set, 0x80000},
    {"VINTO", "VINTO", kSerialV2, "vinto.sim", "", Make<CCommand_DCS_Vinto>, &kKora4Set, 0x80000},
    {"KORA_V1", "KORA", kSerialV1, "kora.sim", "", Make<CCommand_DCS_Kora>, &kKoraSet, 0x00000},
    {"KORA2_V1", "KORA2", kSerialV1, "kora2.sim", "--wire:ZeltoSerialV1", Make<CCommand_DCS_Kora2>, &kKoraSet, 0x20000},
    {"LUMO", "KORA P", "INFOTEAM SERIAL", "lumo.sim", "", Make<CCommand_DCS_Lumo>, &kLumoSet, 0x10000},
};

Bytes Pattern(size_t size)
{
    Bytes data(size);
    for (size_t position = 0; position < size; ++position)
    {
        // The values run 3, 10, 17 and so on modulo 256 and repeat only after 256 bytes. No
        // segment size used here divides into that period, so a lost, doubled or swapped full
        // segment changes the data.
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
        // The name of a parameterized test holds a slash, which would split the directory name
        // below into two levels.
        std::replace(name.begin(), name.end(), '/', '-');
        m_registryRoot =
            std::filesystem::temp_directory_path() / ("dcs-registry-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(m_registryRoot);
        // Set before the settings key is opened and the manager is made, so that both run with the
        // test's own root. The process id and test name in the path keep parallel runs apart.
        m_registryVariable =
            std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());

        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + GetParam().model);
        std::stringstream text;
        text << file.rdbuf();
        // The simulator is given a written copy of the model, by the path that comes back, and not
        // the model in the source directory.
        const std::string model = m_simulator.WriteFile(GetParam().model, text.str());
        std::vector<std::string> arguments{"--pty", "-cf:" + model};
        if (*GetParam().wire != '\0')
        {
            arguments.emplace_back(GetParam().wire);
        }
        ASSERT_TRUE(m_simulator.Start(arguments));
        // The first line the simulator prints is the name of its pseudo-terminal, which becomes
        // the port to open.
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        // Windows lists its serial ports under this key, so the pseudo-terminal is entered there
        // before the manager is made. The added null is the terminator that registry strings
        // carry.
        ASSERT_TRUE(key->WriteValue("\\Device\\FamilySimulator", CSettingsKey::kTypeString, m_port + '\0'));

        m_manager = std::make_unique<CDeviceCommandSetManager>(0x5E21);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam().device, GetParam().stack, kInterface, &errorInfo));
        m_handle = m_manager->OpenDevice(GetParam().device, GetParam().stack, kInterface, m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        // GoogleTest also runs TearDown after a fatal failure in SetUp, when the manager may not
        // exist yet.
        if (m_manager)
        {
            // Closing waits a round of the port-update worker; a manual clock lets it pass at once.
            static CDvxManualClock clock;
            CDvxClock::Replace(&clock);
            CErrorInfo errorInfo;
            m_manager->CloseAllDevices(&errorInfo);
            // The manager is destroyed while the manual clock is still in place; the real clock
            // comes back only when nothing of the manager is left to wait on it.
            m_manager.reset();
            CDvxClock::Replace(nullptr);
        }
        int exitCode = 0;
        // Stopped after the devices are closed, so the port still has its other end while the
        // manager lets go of it.
        m_simulator.Stop(SIGTERM, 5000, exitCode);
        // The variable is put back before the directory it names is removed.
        m_registryVariable.reset();
        std::filesystem::remove_all(m_registryRoot);
    }

    std::unique_ptr<CCommandRoot> Command(uint32_t low) const { return GetParam().make(GetParam().family | low); }

    static uint32_t CodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    bool Execute(CCommandRoot& command) { return m_manager->ExecuteCommand(&command, m_handle, 0); }

    const SCommandSet& Commands() const { return *GetParam().commands; }

    // Hands back the executed command and not its data, because one test needs the status and
    // error code of a read that is meant to fail; the result of Execute is therefore not checked
    // here.
    std::unique_ptr<CCommandRoot> Read(uint16_t index, uint8_t subIndex)
    {
        auto read = Command(Commands().read);
        Commands().setObject(*read, index, subIndex);
        Execute(*read);
        return read;
    }

    bool Write(uint16_t index, uint8_t subIndex, const Bytes& data)
    {
        auto write = Command(Commands().write);
        // The inner call does two jobs: it fills in the object's address and answers the input
        // where the data belongs, so it has to run before SetBytes can.
        SetBytes(*write, Commands().setObject(*write, index, subIndex), data);
        if (Commands().writeSize >= 0)
        {
            Set<uint32_t>(*write, Commands().writeSize, static_cast<uint32_t>(data.size()));
        }
        return Execute(*write);
    }

    void WriteSegmented(uint16_t index, const Bytes& data)
    {
        auto initiate = Command(Commands().initiateWrite);
        // The input that takes the data in a plain write takes the total size here. The subindex
        // is fixed at 0.
        Set<uint32_t>(*initiate, Commands().setObject(*initiate, index, 0), static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(Execute(*initiate)) << std::hex << CodeOf(*initiate);
        const size_t most = Commands().segmentMax;
        uint8_t toggle = 0;
        // With pieces of 63 the offsets run 0, 63 and on to 945, where the remaining 55 bytes end
        // exactly at the size and are marked as last. The data must not be empty, since only a
        // segment can carry that mark.
        for (size_t offset = 0; offset < data.size(); offset += most)
        {
            const size_t length = std::min(most, data.size() - offset);
            const Bytes piece(data.begin() + static_cast<long>(offset),
                              data.begin() + static_cast<long>(offset + length));
            auto segment = Command(Commands().segmentWrite);
            Commands().setWriteSegment(*segment, toggle, offset + length == data.size(), piece);
            ASSERT_TRUE(Execute(*segment)) << std::hex << CodeOf(*segment) << " at " << offset << "\n"
                                           << m_simulator.GetErrorOutput();
            // CANopen segments alternate the toggle, starting at 0 for each transfer.
            toggle ^= 1;
        }
    }

    Bytes ReadSegmented(uint16_t index)
    {
        auto initiate = Command(Commands().initiateRead);
        Commands().setObject(*initiate, index, 0);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns data.
        EXPECT_TRUE(Execute(*initiate)) << std::hex << CodeOf(*initiate);
        Bytes data;
        if (Commands().initiateReadCarriesData)
        {
            data = Returned(*initiate, 3);
            // The announced size is already reached, so the device has no segment left to send.
            // With 1000 bytes the first answer holds only a part, and the loop below adds the
            // rest.
            if (ReturnedNumber(*initiate, 1) <= data.size())
            {
                return data;
            }
        }
        uint8_t toggle = 0;
        // A bound against a last mark that never comes; 1000 bytes in pieces of 63 need only 16
        // rounds.
        for (int segments = 0; segments < 100; ++segments)
        {
            auto segment = Command(Commands().segmentRead);
            Commands().setReadSegment(*segment, toggle);
            EXPECT_TRUE(Execute(*segment)) << std::hex << CodeOf(*segment);
            bool last = true;
            const Bytes piece = Commands().takeReadSegment(*segment, last);
            data.insert(data.end(), piece.begin(), piece.end());
            // A segment with an error code ends the loop as well, since its last mark cannot be
            // relied on to do so.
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
    // Return 1 holds the data of a plain read in each of the sets, while return 0 holds the device
    // code.
    EXPECT_EQ(Returned(*read, 1), (Bytes{0x78, 0x56, 0x34, 0x12}));

    // Large enough to need several segments in each family: 16 of 63 bytes, 8 of 127 or 4 of 255,
    // so both toggle values and the last mark are used.
    const Bytes data = Pattern(1000);
    WriteSegmented(0x2201, data);
    EXPECT_EQ(ReadSegmented(0x2201), data);
}

TEST_P(SerialFamilyOverPty, DeviceCodeIsPassedUpUnchanged)
{
    // An index the test expects the simulated device not to have, so the refusal comes from the
    // device and passes up through all layers.
    auto read = Read(0x5555, 0);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CodeOf(*read), kObjectMissing);
    // The raw return must hold the same code as the command's error information, low byte first.
    EXPECT_EQ(Returned(*read, 0), (Bytes{0x00, 0x00, 0x02, 0x06}));
}

INSTANTIATE_TEST_SUITE_P(Families, SerialFamilyOverPty, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<SPtyFamily>& info) {
                             // The name becomes part of the test's name and must therefore be
                             // unique among the rows; SetUp also builds its directory name from
                             // it.
                             return std::string(info.param.name);
                         });
