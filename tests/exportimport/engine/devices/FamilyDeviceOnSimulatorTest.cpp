// The family devices on the simulated Kora4, Brel and Prax2, reached as the exports reach them
// (a KMX handle over the simulator's pseudo-terminal, the communication model inside a decorator
// that records every KMX command): the order in which a download writes a file's objects, the
// simulator refusing single writes, the safe-state check and the restart.
#include "api/CommunicationModel.h"
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "core/command/KmxCommandIds.h"
#include "core/od/StructuredObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/engine/devices/BrelParameterDevice.h"
#include "exportimport/engine/devices/Kora4ParameterDevice.h"
#include "exportimport/engine/devices/Prax2ParameterDevice.h"
#include "exportimport/engine/exceptions/BrelParameterSafeStateHandler.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/exceptions/AnsweringMessageService.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One object write of the log.
struct SWrite
{
    uint16_t index;
    uint8_t subIndex;
    uint64_t value;
    bool ok;

    bool operator==(const SWrite& other) const
    {
        return index == other.index && subIndex == other.subIndex && value == other.value && ok == other.ok;
    }
};

std::ostream& operator<<(std::ostream& stream, const SWrite& write)
{
    return stream << std::hex << "0x" << write.index << "." << int{write.subIndex} << "=0x" << write.value
                  << (write.ok ? "" : " refused") << std::dec;
}

uint64_t Number(const std::vector<uint8_t>& bytes)
{
    uint64_t value = 0;
    for (size_t i = bytes.size(); i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

// The writes of the object, in log order.
std::vector<SWrite> WritesOf(const std::vector<SWrite>& writes, uint16_t index)
{
    std::vector<SWrite> selected;
    for (const SWrite& write : writes)
    {
        if (write.index == index)
        {
            selected.push_back(write);
        }
    }
    return selected;
}

// The position in the log of the first write that passes the test; the log's size for none.
template <class TTest>
size_t FirstWhere(const std::vector<SWrite>& writes, TTest test)
{
    for (size_t i = 0; i < writes.size(); ++i)
    {
        if (test(writes[i]))
        {
            return i;
        }
    }
    return writes.size();
}

void Add(CObjectDictionary& file, uint16_t index, uint8_t subIndex, int dataType, uint64_t value, size_t size)
{
    const auto entry = MakeObjectEntry(index, subIndex, dataType, LittleEndian(value, size));
    file.AddEntry(entry.get());
}

// The file's input configuration 0x3142 as a structured entry (sub-index 0 the count).
void AddInputFunctions(CObjectDictionary& file, const std::vector<uint8_t>& functions)
{
    CStructuredObjectEntry configuration;
    configuration.SetIndex(0x3142);
    const auto count = MakeObjectEntry(0x3142, 0, DataTypeUInt8, {static_cast<uint8_t>(functions.size())}, AccessConst);
    configuration.AddSubEntry(count.get());
    for (size_t i = 0; i < functions.size(); ++i)
    {
        const auto entry = MakeObjectEntry(0x3142, static_cast<uint8_t>(i + 1), DataTypeUInt8, {functions[i]});
        configuration.AddSubEntry(entry.get());
    }
    file.AddEntry(&configuration);
}

class FamilyDeviceOnSimulatorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        int exitCode = 0;
        m_simulator->Stop(SIGTERM, 5000, exitCode);
    }

    // Starts the model (with the test's lines appended) and opens the device by name; the device
    // then reaches it through the recorder.
    void StartAndOpen(const std::string& modelFile, const std::string& extraLines, const std::string& deviceName,
                      const std::vector<std::string>& options, CParameterDevice& device)
    {
        const std::string model = m_simulator->WriteFile(modelFile, SimulatorModelText(modelFile) + extraLines);
        std::vector<std::string> arguments = {"--pty", "--register-port", "-cf:" + model};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_TRUE(m_simulator->Start(arguments));
        std::string port;
        ASSERT_TRUE(m_simulator->ReadLine(port, 5000)) << m_simulator->GetErrorOutput();
        m_handle = OpenExportedDevice(deviceName, "ZELTO SERIAL V2", "RS232", port);
        ASSERT_NE(m_handle, nullptr);
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        m_recorder = std::make_unique<CRecordingCommunicationModel>(*m_model);
        m_wrapper.SetCommunicationModel(m_recorder.get());
        m_wrapper.SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        device.SetCommunication(&m_wrapper);
        device.SetReportHandling(&m_report);
    }

    std::vector<SWrite> TakeWrites(std::vector<uint32_t>* otherCommands = nullptr)
    {
        std::vector<SWrite> writes;
        for (const SRecordedCommand& command : m_recorder->TakeCommands())
        {
            if (IsWriteCommand(command.id))
            {
                writes.push_back({command.index, command.subIndex, Number(command.data), command.ok});
            }
            else if (otherCommands != nullptr && !IsReadCommand(command.id))
            {
                otherCommands->push_back(command.id);
            }
        }
        return writes;
    }

    uint64_t ReadBack(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        std::vector<uint8_t> data(size, 0);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, index, subIndex, data.data(), size, &read, &code)) << std::hex << code;
        data.resize(read);
        return Number(data);
    }

    size_t ObjectErrorCount() const
    {
        return m_report.GetNetworks().empty() ? 0 : m_report.GetNetworks().front()->GetObjectErrors().size();
    }

    CTemporarySettingsRoot m_root;
    CSleepSkippingClock m_clock;
    std::unique_ptr<CSimulatorProcess> m_simulator = std::make_unique<CSimulatorProcess>();
    HANDLE m_handle = nullptr;
    std::shared_ptr<CCommunicationModel> m_model;
    std::unique_ptr<CRecordingCommunicationModel> m_recorder;
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CParameterProcessBase m_job;
    std::atomic<int> m_runFlag{1};
};

// The Kora4 objects the download rules take, with device values that differ from the file's.
const char* const kKora4Lines = "Object 0x1600 0 UInt8 rw 0 range=0..8\n"
                                "Object 0x1600 1 UInt32 rw 0\n"
                                "Object 0x1600 2 UInt32 rw 0\n"
                                "Object 0x1600 3 UInt32 rw 0\n"
                                "Object 0x3142 1 UInt8 rw 5\n"
                                "Object 0x3142 2 UInt8 rw 6\n"
                                "Object 0x3142 3 UInt8 rw 7\n"
                                "Object 0x2010 0 UInt8 ro 3\n"
                                "Object 0x1018 3 UInt32 ro 0x01600000\n";

void FillKora4File(CObjectDictionary& file)
{
    // The mapping entries as the file lists them: 3, 1, 2.
    Add(file, 0x1600, 0, DataTypeUInt8, 3, 1);
    Add(file, 0x1600, 3, DataTypeUInt32, 0x60410010, 4);
    Add(file, 0x1600, 1, DataTypeUInt32, 0x60400010, 4);
    Add(file, 0x1600, 2, DataTypeUInt32, 0x60600008, 4);
    Add(file, 0x2002, 0, DataTypeUInt16, 4, 2);
    Add(file, 0x2005, 0, DataTypeUInt16, 600, 2);
    Add(file, 0x3000, 1, DataTypeUInt32, 0x00100002, 4);
    Add(file, 0x3000, 2, DataTypeUInt32, 0x00010000, 4);
    Add(file, 0x3000, 3, DataTypeUInt32, 0x00000032, 4);
    Add(file, 0x3001, 3, DataTypeUInt8, 2, 1);
    Add(file, 0x3010, 1, DataTypeUInt32, 1000, 4);
    Add(file, 0x6402, 0, DataTypeUInt16, 10, 2);
    Add(file, 0x3142, 1, DataTypeUInt8, 5, 1);
    Add(file, 0x3142, 2, DataTypeUInt8, 8, 1);
    Add(file, 0x3012, 2, DataTypeUInt32, 0x00123456, 4);
}
} // namespace

TEST_F(FamilyDeviceOnSimulatorTest, Kora4DownloadFollowsTheRules)
{
    CKora4ParameterDevice device;
    ASSERT_NO_FATAL_FAILURE(
        StartAndOpen("kora4.sim", kKora4Lines, "KORA4", {"--fault:refuse@0x3000.2=1:0x06090030"}, device));
    CObjectDictionary file;
    FillKora4File(file);

    EXPECT_TRUE(device.WriteObjectDictionary(&m_job, &file, m_runFlag));
    const std::vector<SWrite> writes = TakeWrites();
    // The mapping: count 0, the entries in the file's order, then the count.
    EXPECT_EQ(WritesOf(writes, 0x1600), (std::vector<SWrite>{{0x1600, 0, 0, true},
                                                             {0x1600, 3, 0x60410010, true},
                                                             {0x1600, 1, 0x60400010, true},
                                                             {0x1600, 2, 0x60600008, true},
                                                             {0x1600, 0, 3, true}}));
    // Over the serial protocol its bit rate stays, its time-out is written.
    EXPECT_TRUE(WritesOf(writes, 0x2002).empty());
    EXPECT_EQ(WritesOf(writes, 0x2005), (std::vector<SWrite>{{0x2005, 0, 600, true}}));
    // The axis words: placeholders, the refused 1 (the servo controller needs none), the motor
    // and sensor data, then the file's words.
    EXPECT_EQ(WritesOf(writes, 0x3000), (std::vector<SWrite>{{0x3000, 1, 0, true},
                                                             {0x3000, 2, 1, false},
                                                             {0x3000, 3, 0, true},
                                                             {0x3000, 1, 0x00100002, true},
                                                             {0x3000, 2, 0x00010000, true},
                                                             {0x3000, 3, 0x00000032, true}}));
    const size_t phase2 = FirstWhere(writes, [](const SWrite& w) { return w.index == 0x3001; });
    const size_t phase3 =
        FirstWhere(writes, [](const SWrite& w) { return w.index == 0x3000 && w.value == 0x00100002; });
    const size_t placeholder = FirstWhere(writes, [](const SWrite& w) { return w.index == 0x3000 && w.subIndex == 3; });
    EXPECT_LT(placeholder, phase2);
    EXPECT_LT(phase2, phase3);
    EXPECT_EQ(ObjectErrorCount(), 0u);
    // The inputs: an equal value gets no 255, a changed one 255 first, a missing one 255.
    const std::vector<SWrite> inputs = WritesOf(writes, 0x3142);
    EXPECT_EQ(FirstWhere(inputs, [](const SWrite& w) { return w.subIndex == 1 && w.value == 255; }), inputs.size());
    EXPECT_LT(FirstWhere(inputs, [](const SWrite& w) { return w.subIndex == 2 && w.value == 255; }),
              FirstWhere(inputs, [](const SWrite& w) { return w.subIndex == 2 && w.value == 8; }));
    EXPECT_LT(FirstWhere(inputs, [](const SWrite& w) { return w.subIndex == 3 && w.value == 255; }), inputs.size());
    // Software 0x0160: the SSI word of sub-index 11 follows from sub-index 2.
    EXPECT_EQ(WritesOf(writes, 0x3012).back(), (SWrite{0x3012, 11, 0x00001234, true}));

    // The device holds the file's values.
    EXPECT_EQ(ReadBack(0x1600, 0, 1), 3u);
    EXPECT_EQ(ReadBack(0x1600, 3, 4), 0x60410010u);
    EXPECT_EQ(ReadBack(0x3000, 2, 4), 0x00010000u);
    EXPECT_EQ(ReadBack(0x3142, 1, 1), 5u);
    EXPECT_EQ(ReadBack(0x3142, 2, 1), 8u);
    EXPECT_EQ(ReadBack(0x3142, 3, 1), 255u);
    EXPECT_EQ(ReadBack(0x3012, 11, 4), 0x00001234u);

    // 0x2010 holding 3 names no fieldbus; the versions come from the identity object.
    CStdStr fieldbus = "unchanged";
    EXPECT_FALSE(device.GetFieldbus(fieldbus));
    EXPECT_EQ(fieldbus, "unchanged");
    CStdStr controller;
    EXPECT_TRUE(device.GetControllerType(controller));
    EXPECT_EQ(controller, "Servo");
    SVersionRecord version;
    const auto revision = MakeObjectEntry(0x1018, 3, DataTypeUInt32, LittleEndian(ReadBack(0x1018, 3, 4), 4));
    const auto product = MakeObjectEntry(0x1018, 2, DataTypeUInt32, LittleEndian(ReadBack(0x1018, 2, 4), 4));
    EXPECT_TRUE(device.GetVersionFromEntry(revision.get(), version));
    EXPECT_TRUE(device.GetVersionFromEntry(product.get(), version));
    EXPECT_EQ(version.softwareVersion, 0x0160);
    EXPECT_EQ(version.hardwareVersion, 0x0402);
    EXPECT_EQ(version.applicationNumber, 0x0001);
    EXPECT_EQ(version.applicationVersion, 0x0000);
}

TEST_F(FamilyDeviceOnSimulatorTest, Kora4BeforeSoftware0160DerivesNoSsiWord)
{
    CKora4ParameterDevice device;
    ASSERT_NO_FATAL_FAILURE(
        StartAndOpen("kora4.sim", std::string(kKora4Lines) + "Object 0x1018 3 UInt32 ro 0x015F0000\n", "KORA4", {},
                     device));
    CObjectDictionary file;
    FillKora4File(file);
    device.WriteObjectDictionary(&m_job, &file, m_runFlag);
    for (const SWrite& write : WritesOf(TakeWrites(), 0x3012))
    {
        EXPECT_NE(write.subIndex, 11) << write;
    }
}

namespace
{
// The Brel and Prax2 drives on the Brel model; the device carries the enabling functions 30 at
// input 1, 27 at input 3 and 31 at input 5, and input 3 is active.
const char* const kBrelLines = "Object 0x3142 1 UInt8 rw 30\n"
                               "Object 0x3142 3 UInt8 rw 27\n"
                               "Object 0x3142 5 UInt8 rw 31\n"
                               "Object 0x3141 1 UInt16 ro 0x0004\n";

// The file gives 27 to input 3 (active, polarity bit clear), 30 to input 1 and functions of no
// concern to the others, and the mode of operation.
void FillBrelFile(CObjectDictionary& file, int8_t mode)
{
    AddInputFunctions(file, {30, 5, 27, 6, 7, 9, 10, 11});
    Add(file, 0x3141, 2, DataTypeUInt16, 0, 2);
    Add(file, 0x6060, 0, DataTypeInt8, static_cast<uint8_t>(mode), 1);
    Add(file, 0x2200, 1, DataTypeUInt8, 9, 1);
}

class BrelOnSimulatorTest : public FamilyDeviceOnSimulatorTest, public ::testing::WithParamInterface<const char*>
{
protected:
    std::unique_ptr<CBrelParameterDevice> MakeDevice() const
    {
        if (std::string(GetParam()) == "PRAX2")
        {
            return std::make_unique<CPrax2ParameterDevice>();
        }
        return std::make_unique<CBrelParameterDevice>();
    }
};
} // namespace

// Yes: the download goes on; the input functions get 255 before any file value, 0x6060 comes
// last, and the restart sets the enabled device to state 1 without a GotoSafeState.
TEST_P(BrelOnSimulatorTest, YesGoesOnAndTheRestartLeavesTheEnabledState)
{
    const auto device = MakeDevice();
    ASSERT_NO_FATAL_FAILURE(StartAndOpen("brel.sim", kBrelLines, GetParam(), {}, *device));
    CObjectDictionary file;
    FillBrelFile(file, 1);
    CAnsweringService answers;
    answers.Answer(6);

    int proceed = 0;
    EXPECT_FALSE(device->GetSafeStateHandler()->CheckBeforeDownload(&file, proceed));
    EXPECT_EQ(proceed, 1);
    EXPECT_EQ(answers.Shown().size(), 1u);
    TakeWrites();
    device->WriteObjectDictionary(&m_job, &file, m_runFlag);
    const std::vector<SWrite> writes = TakeWrites();
    ASSERT_FALSE(writes.empty());
    const std::vector<SWrite> inputs = WritesOf(writes, 0x3142);
    const size_t firstValue = FirstWhere(inputs, [](const SWrite& w) { return w.value != 255; });
    const size_t lastPlaceholder = [&] {
        size_t last = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            last = inputs[i].value == 255 ? i : last;
        }
        return last;
    }();
    EXPECT_LT(lastPlaceholder, firstValue) << ::testing::PrintToString(inputs);
    EXPECT_EQ(inputs.back(), (SWrite{0x3142, 8, 11, true}));
    EXPECT_EQ(writes.back(), (SWrite{0x6060, 0, 1, true}));
    EXPECT_EQ(ReadBack(0x3142, 3, 1), 27u);
    EXPECT_EQ(ReadBack(0x3142, 2, 1), 5u);

    // The device enabled: the restart first sets it to state 1.
    uint32_t code = 0;
    ASSERT_TRUE(m_wrapper.SetDeviceState(2, &code)) << std::hex << code;
    int state = 0;
    ASSERT_TRUE(m_wrapper.GetDeviceState(state, &code));
    ASSERT_EQ(state, 2);
    TakeWrites();
    std::vector<uint32_t> commands;
    EXPECT_TRUE(device->StoreAndReset());
    TakeWrites(&commands);
    const auto position = [&](uint32_t id) {
        return std::find(commands.begin(), commands.end(), id) - commands.begin();
    };
    EXPECT_LT(position(KmxCommandId::Parameter::kStore), position(KmxCommandId::StateMachine::kSetDeviceState));
    EXPECT_LT(position(KmxCommandId::StateMachine::kSetDeviceState),
              position(KmxCommandId::ErrorHandling::kResetDevice));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), KmxCommandId::ErrorHandling::kGotoSafeState), 0);
    // The stored set keeps the file's functions over the restart.
    EXPECT_EQ(ReadBack(0x3142, 3, 1), 27u);
}

// No: the download fails and the device gets back every function that was withdrawn.
TEST_P(BrelOnSimulatorTest, NoGivesEveryFunctionBack)
{
    const auto device = MakeDevice();
    ASSERT_NO_FATAL_FAILURE(StartAndOpen("brel.sim", kBrelLines, GetParam(), {}, *device));
    CObjectDictionary file;
    FillBrelFile(file, 1);
    CAnsweringService answers;
    answers.Answer(7);
    int proceed = 1;
    EXPECT_FALSE(device->GetSafeStateHandler()->CheckBeforeDownload(&file, proceed));
    EXPECT_EQ(proceed, 0);
    EXPECT_EQ(ReadBack(0x3142, 1, 1), 30u);
    EXPECT_EQ(ReadBack(0x3142, 3, 1), 27u);
    EXPECT_EQ(ReadBack(0x3142, 5, 1), 31u);
}

// A mode of operation other than 135 and 136 passes the checks of 30 and 31 whatever the inputs;
// with 27 away from the active input nobody is asked.
TEST_P(BrelOnSimulatorTest, OtherModesPassTheChecksOf30And31)
{
    const auto device = MakeDevice();
    ASSERT_NO_FATAL_FAILURE(StartAndOpen("brel.sim", std::string(kBrelLines) + "Object 0x3141 1 UInt16 ro 0x0011\n",
                                         GetParam(), {}, *device));
    CObjectDictionary file;
    AddInputFunctions(file, {30, 5, 27, 255, 31, 255, 255, 255});
    Add(file, 0x3141, 2, DataTypeUInt16, 0, 2);
    Add(file, 0x6060, 0, DataTypeInt8, 3, 1);
    CAnsweringService answers;
    int proceed = 0;
    EXPECT_TRUE(device->GetSafeStateHandler()->CheckBeforeDownload(&file, proceed));
    EXPECT_TRUE(answers.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(BrelAndPrax2, BrelOnSimulatorTest, ::testing::Values("BREL", "PRAX2"));
