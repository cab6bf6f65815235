// The parameter device on the simulated Kora4, reached as the exports reach it: a KMX handle of
// KMX2_OpenDevice over the simulator's pseudo-terminal, and the communication model behind the
// exports, here inside a decorator that records every KMX command.
#include "api/CommunicationModel.h"
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "core/command/LayerParameterStack.h"
#include "core/platform/DvxCurrentIds.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SleepSkippingClock.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Parameters of the types the walks size, beside the model's own objects.
constexpr const char* kExtraObjects = "Object 0x2FA0 1 Boolean rw false\n"
                                      "Object 0x2FA0 2 Int16 rw -5\n"
                                      "Object 0x2FA0 3 Int64 rw 0\n"
                                      "Object 0x2FA0 4 String rw \"abc\"\n"
                                      "Object 0x2201 0 Domain rw hex: size=16\n";

// A device of the base class, as a family derives it.
class CTestParameterDevice : public CParameterDevice
{
public:
    // The qualified call runs this class's own override. The base part is complete by then, so the
    // tag goes in front of whatever the base left in m_classTags.
    CTestParameterDevice() { CTestParameterDevice::AddClassTag(); }
    void AddClassTag() override { m_classTags = "-CTestParameterDevice" + m_classTags; }
};

// Every test here talks to a real simulator process. The order of the members matters: the wrapper
// and the device hold plain pointers to the recorder, the wrapper and the report, and the recorder
// refers to the model, so each is declared after what it points to and is destroyed before it.
class ParameterDeviceOnSimulatorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The handles are closed while the simulator still runs, so the close does not meet a
        // terminal whose other end is gone. This also runs when StartAndOpen stopped halfway.
        KMX2_CloseAllDevices(nullptr);
        StopSimulator();
    }

    // Starts the simulator on the state file and opens the Kora4 on its terminal; the wrapper
    // then reaches it through the recorder.
    void StartAndOpen()
    {
        const std::string model = m_simulator->WriteFile("kora4.sim", GetKora4ModelText(kExtraObjects));
        // A failed ASSERT leaves only this function, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, otherwise they would go on with a
        // null handle or model.
        ASSERT_TRUE(m_simulator->Start({"--pty", "--register-port", "--state:" + m_stateFolder.PathOf("kora4.state"),
                                        "-cf:" + model}));
        std::string port;
        // The first line the simulator prints is the name of its terminal, and it is passed on
        // unchanged as the port to open. Up to 5000 ms are allowed for it.
        ASSERT_TRUE(m_simulator->ReadLine(port, 5000)) << m_simulator->GetErrorOutput();
        m_handle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "RS232", port);
        ASSERT_NE(m_handle, nullptr);
        // The model is fetched after the open, and the shared pointer keeps it alive for the
        // recorder, which holds only a reference.
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        // On a second start this assignment destroys the old recorder while the wrapper still
        // points to it, so the next line must follow before the wrapper is used.
        m_recorder = std::make_unique<CRecordingCommunicationModel>(*m_model);
        m_wrapper.SetCommunicationModel(m_recorder.get());
        // The wrapper takes the handle as a 32-bit number. The pointer goes through uintptr_t
        // first, and only its lower 32 bits are kept.
        m_wrapper.SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        m_device.SetCommunication(&m_wrapper);
        m_device.SetReportHandling(&m_report);
    }

    void StopSimulator()
    {
        int exitCode = 0;
        m_simulator->Stop(SIGTERM, 5000, exitCode);
    }

    // Reads past the recorder, straight through the export, so these reads do not show up in
    // TakeCommands. The buffer starts as 0xEE and is cut to the count the export returned; a
    // failed read that returns no count gives an empty vector, which then fails the caller's
    // comparison too.
    std::vector<uint8_t> ReadThroughExports(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        std::vector<uint8_t> data(size, 0xEE);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, index, subIndex, data.data(), size, &read, &code)) << std::hex << code;
        data.resize(read);
        return data;
    }

    CTemporarySettingsRoot m_root;
    // The folder belongs to the fixture, not to the simulator object, so the state file outlives
    // the replacement of m_simulator in the restart test.
    CTemporaryFolder m_stateFolder;
    CSleepSkippingClock m_clock;
    std::unique_ptr<CSimulatorProcess> m_simulator = std::make_unique<CSimulatorProcess>();
    HANDLE m_handle = nullptr;
    std::shared_ptr<CCommunicationModel> m_model;
    std::unique_ptr<CRecordingCommunicationModel> m_recorder;
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CTestParameterDevice m_device;
    CParameterProcessBase m_job;
    std::atomic<int> m_runFlag{1};
};

// The phases build on each other: upload, changed values, download, store, restart, new process.
// The changed values differ from the model's start values, such as 2500 against 2000, so a device
// that fell back to its defaults would be noticed.
TEST_F(ParameterDeviceOnSimulatorTest, ReadsWritesStoresAndKeepsTheValuesAcrossARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    struct SObject
    {
        uint16_t index;
        uint8_t subIndex;
        int dataType;
        uint32_t size;
    };
    // The rows are not sorted by index. The commands are expected in this very order, so a new or
    // moved row changes the expected lists below.
    const SObject objects[] = {
        {0x3001, 1, DataTypeUInt32, 4}, {0x3001, 3, DataTypeUInt8, 1},  {0x3001, 4, DataTypeUInt16, 2},
        {0x2FA0, 1, DataTypeBoolean, 1}, {0x2FA0, 2, DataTypeInt16, 2}, {0x2FA0, 3, DataTypeInt64, 8},
        {0x2FA0, 4, DataTypeString, 256}, {0x2201, 0, DataTypeDomain, 0},
    };
    CObjectDictionary dictionary;
    for (const SObject& object : objects)
    {
        const auto entry = MakeObjectEntry(object.index, object.subIndex, object.dataType);
        dictionary.AddEntry(entry.get());
    }

    // The upload: one GetObject per object, of the type's size; the string and the (empty) domain
    // with room for the longest value.
    ASSERT_TRUE(m_device.ReadObjectDictionary(&m_job, &dictionary, m_runFlag));
    constexpr uint32_t kWhole = CExportImportCommunicationWrapper::kMaxValueSize + 1;
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    // TakeCommands hands over the record and empties it, so each check sees just the commands
    // since the previous call.
    for (const SRecordedCommand& command : m_recorder->TakeCommands())
    {
        commands.emplace_back(command.id, command.size);
        EXPECT_TRUE(command.ok);
        // No parameter stack is set on the wrapper in this test, so the commands run without a
        // lock owner. The test with settings shows the other case.
        EXPECT_EQ(command.lockOwner, 0u);
    }
    EXPECT_EQ(commands, (std::vector<std::pair<uint32_t, uint32_t>>{
                            {0x10001, 4}, {0x10001, 1}, {0x10001, 2}, {0x10001, 1}, {0x10001, 2}, {0x10001, 8},
                            {0x10001, kWhole}, {0x10001, kWhole}}));
    // 0xFFFB is -5 as a 16-bit two's complement number, 65536 - 5 = 65531. The string comes back
    // as its 3 bytes although far more room was offered.
    EXPECT_EQ(dictionary.FindEntry(0x3001, 1)->m_value, LittleEndian(2000, 4));
    EXPECT_EQ(dictionary.FindEntry(0x2FA0, 2)->m_value, LittleEndian(0xFFFB, 2));
    EXPECT_EQ(dictionary.FindEntry(0x2FA0, 4)->m_value, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(dictionary.FindEntry(0x2201, 0)->m_value.empty());

    // The download of values as a file gives them: the Boolean as "TRUE", two bytes, goes as one.
    dictionary.FindEntry(0x3001, 1)->m_value = LittleEndian(2500, 4);
    dictionary.FindEntry(0x3001, 3)->m_value = {3};
    ASSERT_TRUE(dictionary.FindEntry(0x2FA0, 1)->SetValueText("TRUE"));
    dictionary.FindEntry(0x2FA0, 2)->m_value = LittleEndian(0xFFF9, 2);
    // Eight different bytes, so a swapped or lost byte shows in the comparison after the restart.
    dictionary.FindEntry(0x2FA0, 3)->m_value = LittleEndian(0x0102030405060708, 8);
    // The string object is left out of the download; the domain without a value is not written.
    dictionary.FindEntry(0x2FA0, 4)->SetObjFlagsText("1");
    ASSERT_TRUE(m_device.WriteObjectDictionary(&m_job, &dictionary, m_runFlag));
    commands.clear();
    std::vector<uint8_t> booleanBytes;
    for (const SRecordedCommand& command : m_recorder->TakeCommands())
    {
        commands.emplace_back(command.id, command.size);
        EXPECT_TRUE(command.ok) << std::hex << command.index;
        if (command.index == 0x2FA0 && command.subIndex == 1)
        {
            booleanBytes = command.data;
        }
    }
    // 0x10002 marks the writes, as 0x10001 marked the reads. Of the eight entries six are written;
    // 0x3001/4 was not changed and goes back with its uploaded value.
    EXPECT_EQ(commands, (std::vector<std::pair<uint32_t, uint32_t>>{
                            {0x10002, 4}, {0x10002, 1}, {0x10002, 2}, {0x10002, 1}, {0x10002, 2}, {0x10002, 8}}));
    EXPECT_EQ(booleanBytes, std::vector<uint8_t>{1});
    for (const int dataType : {DataTypeStruct, DataTypeArray})
    {
        const auto entry = MakeObjectEntry(0x2FA0, 4, dataType, {'x', 'y'});
        // These types are refused before any command is sent, as the empty record below confirms.
        // The error code pointer may be null.
        EXPECT_FALSE(m_wrapper.WriteObject(entry.get(), nullptr)) << dataType;
    }
    EXPECT_TRUE(m_recorder->TakeCommands().empty());
    // A string and a domain go with the bytes they hold, beyond any fixed buffer.
    const std::vector<uint8_t> domain(16, 0x5A);
    const std::vector<uint8_t> text(300, 't');
    const auto domainEntry = MakeObjectEntry(0x2201, 0, DataTypeDomain, domain);
    const auto textEntry = MakeObjectEntry(0x2FA0, 4, DataTypeString, text);
    ASSERT_TRUE(m_wrapper.WriteObject(domainEntry.get(), nullptr));
    // The string object takes 3 bytes: the device refuses the longer value whole.
    uint32_t code = 0;
    EXPECT_FALSE(m_wrapper.WriteObject(textEntry.get(), &code));
    EXPECT_EQ(code, 0x06070012u);
    // Drops the two direct writes from the record, so that the next list starts with the store.
    m_recorder->TakeCommands();
    EXPECT_EQ(ReadThroughExports(0x2201, 0, 16), domain);

    // Store, 333 ms on the clock, then the restart and its two commands.
    const size_t pausesBefore = m_clock.CountSleeps(CParameterDevice::kStoreMilliseconds);
    ASSERT_TRUE(m_device.StoreAndReset());
    EXPECT_EQ(m_clock.CountSleeps(CParameterDevice::kStoreMilliseconds), pausesBefore + 1);
    const auto restart = m_recorder->TakeCommands();
    std::vector<uint32_t> ids;
    for (const SRecordedCommand& command : restart)
    {
        ids.push_back(command.id);
    }
    // This is an ASSERT because the lines below index the list.
    ASSERT_EQ(ids, (std::vector<uint32_t>{0xB0011, 0x50001, 0x50021, 0x50011}));
    EXPECT_TRUE(restart[0].ok);
    EXPECT_TRUE(restart[1].ok);
    EXPECT_EQ(restart[1].firstInput, 1u);
    // The pause counts from the end of the store to the start of the restart. It is a lower bound
    // here, while the test on the manual clock can demand the exact value.
    EXPECT_GE(restart[1].startMilliseconds, restart[0].endMilliseconds + 333);
    EXPECT_EQ(m_report.GetDeviceError(), nullptr);
    EXPECT_EQ(ReadThroughExports(0x3001, 1, 4), LittleEndian(2500, 4));

    // A new simulator on the same state file has the stored values.
    KMX2_CloseAllDevices(nullptr);
    // Lets go of the old model before the next open. The recorder still refers to it, so the
    // wrapper must not be used until StartAndOpen has replaced both.
    m_model.reset();
    StopSimulator();
    m_simulator = std::make_unique<CSimulatorProcess>();
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    EXPECT_EQ(ReadThroughExports(0x3001, 1, 4), LittleEndian(2500, 4));
    EXPECT_EQ(ReadThroughExports(0x3001, 3, 1), std::vector<uint8_t>{3});
    EXPECT_EQ(ReadThroughExports(0x2FA0, 1, 1), std::vector<uint8_t>{1});
    EXPECT_EQ(ReadThroughExports(0x2FA0, 2, 2), LittleEndian(0xFFF9, 2));
    EXPECT_EQ(ReadThroughExports(0x2FA0, 3, 8), LittleEndian(0x0102030405060708, 8));
}

TEST_F(ParameterDeviceOnSimulatorTest, NodeIdOfTheHandleIsTheOneTheExportSet)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    uint16_t nodeId = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetNodeId(m_handle, 5, &code)) << std::hex << code;
    ASSERT_TRUE(m_wrapper.GetNodeId(nodeId));
    EXPECT_EQ(nodeId, 5);
    // The node ID is answered without a KMX command passing the recorder.
    EXPECT_TRUE(m_recorder->TakeCommands().empty());
}
TEST_F(ParameterDeviceOnSimulatorTest, CommandsWithSettingsRunUnderTheWorkersOwnership)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    auto settings = std::make_unique<CLayerParameterSet>();
    settings->SetLayer(3);
    const uint8_t nodeId = 1;
    settings->AddEntry("NodeId", &nodeId, 1);
    settings->SetValue("NodeId", &nodeId, 1);
    CLayerParameterStack stack;
    stack.AddLayerParameterSet(std::move(settings));
    ASSERT_TRUE(m_wrapper.SetLayerParameterStack(stack));
    uint32_t workerId = 0;
    uint32_t deviceType = 0;
    int ok = 0;
    // The worker writes these locals and the test reads them only after join, so they need no
    // lock. Both reads fill deviceType, and the second runs only if the first succeeded; the value
    // checked below is therefore that of 0x1018/4, the same number GetSerialNumber returns.
    std::thread worker([&] {
        workerId = DvxGetCurrentThreadId();
        ok = m_wrapper.ReadObjectData(0x1000, 0, &deviceType, 4, nullptr) &&
             m_wrapper.ReadObjectData(0x1018, 4, &deviceType, 4, nullptr);
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(deviceType, 0x00001234u);
    for (const SRecordedCommand& command : m_recorder->TakeCommands())
    {
        // With a stack set, each command carries the ID of the thread that issued it, not of the
        // thread that set the stack.
        EXPECT_EQ(command.lockOwner, workerId);
        EXPECT_EQ(command.settings, (std::map<std::string, uint32_t>{{"NodeId", 1}}));
    }
    // The host's thread is served as well once the worker is done.
    uint32_t serial = 0;
    // This call comes from another thread than the reads above, so it would not get through if the
    // ownership had stayed with the ended worker.
    EXPECT_TRUE(m_wrapper.GetSerialNumber(serial));
    EXPECT_EQ(serial, 0x00001234u);
}
} // namespace
