// The serial gateways of every family but Kora4 and Dekt, opened through the device command set
// manager over RS232 on the pseudo-terminal of the device simulator playing the family's model:
// expedited reads and writes, a segmented transfer of 1000 bytes each way, and a device code
// passed up unchanged. ZeltoSerialV2 for Kora2, Kora3, Soriv, Lumo2, Prax, Brel, Torv and Vinto,
// ZeltoSerialV1 for Kora and Kora2, InfoteamSerial for Lumo; Kora2 also on the USB route, behind a
// device of the stand-in bridge library that the simulator's USB socket plays.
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
#include "support/StandinFtdiDevices.h"
#include "tests/drivers/usb/SysfsFixture.h"
#include "tests/support/DcsOnSimulatorFixture.h"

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
constexpr uint32_t kObjectMissing = 0x06020000;

template <class TValue> void Set(CCommandRoot& command, int index, TValue value)
{
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << index;
}

void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
{
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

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
    uint32_t read, write, initiateRead, initiateWrite, segmentRead, segmentWrite;
    // The input of a write's byte count; -1 when the data input's own length counts.
    int writeSize;
    size_t segmentMax;
    // The initiated read returns the size (1) and the first bytes (3).
    bool initiateReadCarriesData;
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
        return 3;
    },
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 4, 63, false,
    [](CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece) {
        Set<uint8_t>(command, 1, static_cast<uint8_t>(piece.size() | (toggle << 6) | (last ? 0 : 0x80)));
        SetBytes(command, 2, piece);
    },
    [](CCommandRoot& command, uint8_t toggle) { Set<uint8_t>(command, 1, static_cast<uint8_t>(toggle << 6)); },
    [](const CCommandRoot& command, bool& last) {
        last = (ReturnedNumber(command, 1) & 0x80) == 0;
        return Returned(command, 2);
    }};

// Index and subindex only; toggle, more segments and size as inputs of their own (Kora3, Soriv).
int SetIndexOnly(CCommandRoot& command, uint16_t index, uint8_t subIndex)
{
    Set<uint16_t>(command, 0, index);
    Set<uint8_t>(command, 1, subIndex);
    return 2;
}
void SetToggleMoreSize(CCommandRoot& command, uint8_t toggle, bool last, const Bytes& piece)
{
    Set<uint32_t>(command, 0, toggle);
    Set<uint32_t>(command, 1, last ? 0 : 1);
    Set<uint32_t>(command, 2, static_cast<uint32_t>(piece.size()));
    SetBytes(command, 3, piece);
}
void SetToggleAndSize(CCommandRoot& command, uint8_t toggle)
{
    Set<uint32_t>(command, 0, toggle);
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
        Set<uint8_t>(command, 3, 2);
        return 4;
    },
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, -1, 127, false,
    [](CCommandRoot& command, uint8_t, bool last, const Bytes& piece) {
        Set<uint8_t>(command, 0, 1);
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
    const char* device;
    const char* stack;
    const char* model;
    // The simulator's wire option, or nothing for the family's own wire.
    const char* wire;
    std::unique_ptr<CCommandRoot> (*make)(uint32_t);
    const SCommandSet* commands;
    uint32_t family;
    // Over the USB route (the stand-in bridge library) instead of the pseudo-terminal.
    bool usb;
};

template <class TCommand> std::unique_ptr<CCommandRoot> Make(uint32_t id)
{
    return std::make_unique<TCommand>(id);
}

constexpr const char* kSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kSerialV1 = "ZELTO_RS232";

const SPtyFamily kFamilies[] = {
    {"KORA2", "KORA2", kSerialV2, "kora2.sim", "", Make<CCommand_DCS_Kora2>, &kKoraSet, 0x20000, false},
    {"KORA3", "KORA3", kSerialV2, "kora3.sim", "", Make<CCommand_DCS_Kora3>, &kKora3Set, 0x50000, false},
    {"SORIV", "SORIV", kSerialV2, "soriv.sim", "", Make<CCommand_DCS_Soriv>, &kSorivSet, 0x60000, false},
    {"LUMO2", "KORA2 P", kSerialV2, "lumo2.sim", "", Make<CCommand_DCS_Lumo2>, &kLumo2Set, 0x30000, false},
    {"PRAX", "PRAX", kSerialV2, "prax.sim", "", Make<CCommand_DCS_Prax>, &kPraxSet, 0x40000, false},
    {"BREL", "BREL", kSerialV2, "brel.sim", "", Make<CCommand_DCS_Brel>, &kKora4Set, 0x90000, false},
    {"TORV", "TORV", kSerialV2, "torv.sim", "", Make<CCommand_DCS_Torv>, &kKora4Set, 0x80000, false},
    {"VINTO", "VINTO", kSerialV2, "vinto.sim", "", Make<CCommand_DCS_Vinto>, &kKora4Set, 0x80000, false},
    {"KORA_V1", "KORA", kSerialV1, "kora.sim", "", Make<CCommand_DCS_Kora>, &kKoraSet, 0x00000, false},
    {"KORA2_V1", "KORA2", kSerialV1, "kora2.sim", "--wire:ZeltoSerialV1", Make<CCommand_DCS_Kora2>, &kKoraSet, 0x20000, false},
    {"KORA2_USB", "KORA2", kSerialV2, "kora2.sim", "", Make<CCommand_DCS_Kora2>, &kKoraSet, 0x20000, true},
    {"LUMO", "KORA P", "INFOTEAM SERIAL", "lumo.sim", "", Make<CCommand_DCS_Lumo>, &kLumoSet, 0x10000, false},
};

void PrintTo(const SPtyFamily& family, std::ostream* stream)
{
    *stream << family.name;
}

std::string FamilyName(const ::testing::TestParamInfo<SPtyFamily>& info)
{
    return info.param.name;
}

const SPtyFamily& Row(const std::string& name)
{
    return *std::find_if(std::begin(kFamilies), std::end(kFamilies),
                         [&name](const SPtyFamily& family) { return name == family.name; });
}

Bytes Pattern(size_t size)
{
    Bytes data(size);
    for (size_t position = 0; position < size; ++position)
    {
        data[position] = static_cast<uint8_t>(position * 7 + 3);
    }
    return data;
}

class SerialFamilyOnSimulator : public CDcsOnSimulatorTest<::testing::TestWithParam<SPtyFamily>>
{
protected:
    void SetUp() override
    {
        CDcsOnSimulatorTest::SetUp();

        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + GetParam().model);
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile(GetParam().model, text.str());
        const std::string socketPath = m_simulator.GetRuntimeFolder() + "/family-usb.sock";
        std::vector<std::string> arguments{GetParam().usb ? "--usb:" + socketPath : "--pty", "-cf:" + model};
        if (*GetParam().wire != '\0')
        {
            arguments.emplace_back(GetParam().wire);
        }
        ASSERT_TRUE(m_simulator.Start(arguments));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        if (GetParam().usb)
        {
            // The bridge 0403:6001 FT12AB34 in a fixture USB tree, played by the simulator's socket,
            // which the USB listing names USB0.
            m_usbTree = std::make_unique<CSysfsFixture>();
            m_usbTree->AddBus(1, 4);
            m_usbTree->AddDevice("1-3", 1, 2, "0403", "6001", "FT12AB34");
            m_usbTree->AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
            m_bridges = std::make_unique<CStandinFtdiDevices>();
            m_bridges->AddSocketDevice("FT12AB34", 0x21, "0403:6001", socketPath);
            m_port = "USB0";
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(ListSerialPort("FamilySimulator"));
        }
        ASSERT_NO_FATAL_FAILURE(
            OpenDevice(0x5E21, GetParam().device, GetParam().stack, GetParam().usb ? "USB" : "RS232"));
    }

    void TearDown() override
    {
        CloseDevicesAndStopSimulator();
        m_bridges.reset();
        m_usbTree.reset();
        RemoveSettingsStore();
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
        Set<uint32_t>(*initiate, Commands().setObject(*initiate, index, 0), static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(Execute(*initiate)) << std::hex << CodeOf(*initiate);
        const size_t most = Commands().segmentMax;
        uint8_t toggle = 0;
        for (size_t offset = 0; offset < data.size(); offset += most)
        {
            const size_t length = std::min(most, data.size() - offset);
            const Bytes piece(data.begin() + static_cast<long>(offset),
                              data.begin() + static_cast<long>(offset + length));
            auto segment = Command(Commands().segmentWrite);
            Commands().setWriteSegment(*segment, toggle, offset + length == data.size(), piece);
            ASSERT_TRUE(Execute(*segment)) << std::hex << CodeOf(*segment) << " at " << offset << "\n"
                                           << m_simulator.GetErrorOutput();
            toggle ^= 1;
        }
    }

    Bytes ReadSegmented(uint16_t index)
    {
        auto initiate = Command(Commands().initiateRead);
        Commands().setObject(*initiate, index, 0);
        EXPECT_TRUE(Execute(*initiate)) << std::hex << CodeOf(*initiate);
        Bytes data;
        if (Commands().initiateReadCarriesData)
        {
            data = Returned(*initiate, 3);
            if (ReturnedNumber(*initiate, 1) <= data.size())
            {
                return data;
            }
        }
        uint8_t toggle = 0;
        for (int segments = 0; segments < 100; ++segments)
        {
            auto segment = Command(Commands().segmentRead);
            Commands().setReadSegment(*segment, toggle);
            EXPECT_TRUE(Execute(*segment)) << std::hex << CodeOf(*segment);
            bool last = true;
            const Bytes piece = Commands().takeReadSegment(*segment, last);
            data.insert(data.end(), piece.begin(), piece.end());
            if (last || CodeOf(*segment) != 0)
            {
                break;
            }
            toggle ^= 1;
        }
        return data;
    }

    std::unique_ptr<CSysfsFixture> m_usbTree;
    std::unique_ptr<CStandinFtdiDevices> m_bridges;
};
}

TEST_P(SerialFamilyOnSimulator, ExpeditedAndSegmentedTransfersEachWay)
{
    ASSERT_TRUE(Write(0x2200, 3, {0x78, 0x56, 0x34, 0x12}));
    auto read = Read(0x2200, 3);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << CodeOf(*read);
    EXPECT_EQ(Returned(*read, 1), (Bytes{0x78, 0x56, 0x34, 0x12}));

    const Bytes data = Pattern(1000);
    WriteSegmented(0x2201, data);
    EXPECT_EQ(ReadSegmented(0x2201), data);
}

TEST_P(SerialFamilyOnSimulator, DeviceCodeIsPassedUpUnchanged)
{
    auto read = Read(0x5555, 0);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CodeOf(*read), kObjectMissing);
    EXPECT_EQ(Returned(*read, 0), (Bytes{0x00, 0x00, 0x02, 0x06}));
}

INSTANTIATE_TEST_SUITE_P(Families, SerialFamilyOnSimulator, ::testing::ValuesIn(kFamilies), FamilyName);

// The Kora family's object transfer in 16-bit words over ZeltoSerialV1: 54-byte segments each way,
// and a 1-byte object whose word carries a filler byte.
class KoraWordTransferOverPty : public SerialFamilyOnSimulator
{
protected:
    std::unique_ptr<CCommandRoot> ObjectCommand(uint32_t low, uint16_t index, uint16_t subIndex, uint16_t size)
    {
        auto command = Command(low);
        Set<uint16_t>(*command, 0, 1);
        Set<uint16_t>(*command, 1, index);
        Set<uint16_t>(*command, 2, subIndex);
        Set<uint16_t>(*command, 3, size);
        return command;
    }

    void WriteWords(uint16_t index, uint16_t subIndex, const Bytes& data)
    {
        auto first = ObjectCommand(0x0C, index, subIndex, static_cast<uint16_t>(data.size()));
        SetBytes(*first, 5, data);
        ASSERT_TRUE(Execute(*first)) << std::hex << CodeOf(*first);
        size_t offset = std::min<size_t>(54, data.size());
        EXPECT_EQ(ReturnedNumber(*first, 2), offset);
        uint32_t more = ReturnedNumber(*first, 1);
        while (more != 0 && offset < data.size())
        {
            const size_t length = std::min<size_t>(54, data.size() - offset);
            auto next = Command(0x0D);
            Set<uint16_t>(*next, 1, static_cast<uint16_t>(length));
            SetBytes(*next, 2, Bytes(data.begin() + static_cast<long>(offset),
                                     data.begin() + static_cast<long>(offset + length)));
            ASSERT_TRUE(Execute(*next)) << std::hex << CodeOf(*next) << " at " << offset;
            EXPECT_EQ(ReturnedNumber(*next, 2), length);
            more = ReturnedNumber(*next, 1);
            offset += length;
        }
        EXPECT_EQ(offset, data.size());
        EXPECT_EQ(more, 0u);
    }

    Bytes ReadWords(uint16_t index, uint16_t subIndex, uint16_t size)
    {
        auto first = ObjectCommand(0x0A, index, subIndex, size);
        EXPECT_TRUE(Execute(*first)) << std::hex << CodeOf(*first);
        Bytes data = Returned(*first, 3);
        uint32_t more = ReturnedNumber(*first, 1);
        for (int segments = 0; more != 0 && segments < 100; ++segments)
        {
            auto next = Command(0x0B);
            Set<uint16_t>(*next, 1, static_cast<uint16_t>(size - data.size()));
            EXPECT_TRUE(Execute(*next)) << std::hex << CodeOf(*next);
            const Bytes piece = Returned(*next, 3);
            data.insert(data.end(), piece.begin(), piece.end());
            more = ReturnedNumber(*next, 1);
        }
        return data;
    }
};

TEST_P(KoraWordTransferOverPty, ThousandBytesEachWayAndAnOddByte)
{
    const Bytes data = Pattern(1000);
    WriteWords(0x2201, 0, data);
    EXPECT_EQ(ReadWords(0x2201, 0, 1000), data);

    WriteWords(0x2200, 1, {0x9C});
    EXPECT_EQ(ReadWords(0x2200, 1, 1), (Bytes{0x9C}));

    // A missing object: its error word in the device error range.
    auto missing = ObjectCommand(0x0A, 0x5555, 0, 4);
    EXPECT_FALSE(Execute(*missing));
    EXPECT_EQ(CodeOf(*missing), 0x0F00FFF5u);
}

INSTANTIATE_TEST_SUITE_P(Kora, KoraWordTransferOverPty, ::testing::Values(Row("KORA_V1")), FamilyName);

// The nodes of a controller's networks answer from objects of their own; an address where no
// node is answers the SDO time-out.
class ControllerNodesOverPty : public SerialFamilyOnSimulator
{
};

TEST_P(ControllerNodesOverPty, EachNodeHasItsOwnObjects)
{
    const bool lumo = std::string(GetParam().name) == "LUMO";
    // Lumo: port, index, subindex, node; Lumo2: network, node, index, subindex.
    const auto object = [this, lumo](uint32_t low, uint16_t network, uint8_t node) {
        auto command = Command(low);
        Set<uint8_t>(*command, lumo ? 3 : 1, node);
        if (lumo)
        {
            Set<uint8_t>(*command, 0, static_cast<uint8_t>(network));
        }
        else
        {
            Set<uint16_t>(*command, 0, network);
        }
        Set<uint16_t>(*command, lumo ? 1 : 2, 0x2200);
        Set<uint8_t>(*command, lumo ? 2 : 3, 3);
        return command;
    };
    const uint16_t network = lumo ? 1 : 0;
    auto write = object(0x11, network, 2 + (lumo ? 0 : 1));
    SetBytes(*write, 4, {0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(Execute(*write)) << std::hex << CodeOf(*write);

    auto written = object(0x10, network, 2 + (lumo ? 0 : 1));
    EXPECT_TRUE(Execute(*written));
    EXPECT_EQ(Returned(*written, 1), (Bytes{0x11, 0x22, 0x33, 0x44}));
    auto other = object(0x10, network, 1);
    EXPECT_TRUE(Execute(*other)) << std::hex << CodeOf(*other);
    EXPECT_EQ(Returned(*other, 1), (Bytes{0, 0, 0, 0}));
    auto nowhere = object(0x10, 5, 1);
    EXPECT_FALSE(Execute(*nowhere));
    EXPECT_EQ(CodeOf(*nowhere), 0x05040000u);
}

INSTANTIATE_TEST_SUITE_P(Controllers, ControllerNodesOverPty, ::testing::Values(Row("LUMO2"), Row("LUMO")), FamilyName);

// Lumo's device-control services over InfoteamSerial: raw chunks answered with a code byte.
class LumoControlOverPty : public SerialFamilyOnSimulator
{
};

TEST_P(LumoControlOverPty, LoginSetStateLogout)
{
    auto login = Command(0x40);
    ASSERT_TRUE(Execute(*login)) << std::hex << CodeOf(*login);
    EXPECT_EQ(Returned(*login, 0), (Bytes{0}));
    auto setState = Command(0x42);
    Set<uint8_t>(*setState, 0, 2);
    EXPECT_TRUE(Execute(*setState)) << std::hex << CodeOf(*setState);
    auto logout = Command(0x41);
    EXPECT_TRUE(Execute(*logout)) << std::hex << CodeOf(*logout);
}

INSTANTIATE_TEST_SUITE_P(Lumo, LumoControlOverPty, ::testing::Values(Row("LUMO")), FamilyName);
