/*
 * Runs uploads, downloads, stores, network routing, version conversion and the restore of defaults
 * against an in-memory device model, with no process or terminal behind it. A call goes from the
 * device through the wrapper to the recorder, which notes the command and passes it on to the
 * model. Tests prepare the model's objects, refusals and failures first, then check three
 * outcomes: the commands sent, the errors in the report and the per-mille steps of the job. Taking
 * the commands empties the record, and the run flag is shared with the walks, which stop once it
 * is 0.
 */
#include "core/platform/DvxCurrentIds.h"
#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDataConverter_2033hTo2100h.h"
#include "exportimport/engine/ParameterDataConverter_2101hTo2110h.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportDeviceError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/engine/SkippedParameterException.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ProgressRecorder.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/core/platform/RecordingMessageService.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
// A device with the rules the test gives it.
class CTestParameterDevice : public CParameterDevice
{
public:
    using CParameterDevice::AddDataConverter;
    using CParameterDevice::AddParameterException;
};

// The recorder is built on m_model in its initializer, so the model has to stay declared before
// it. The device and the wrapper keep plain pointers to other members, which therefore must live
// as long as they do.
class ParameterDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        // Nothing is opened here. The number only has to reach the model, which answers in place
        // of a device.
        m_wrapper.SetHandle(0x40001);
        m_device.SetCommunication(&m_wrapper);
        m_device.SetReportHandling(&m_report);
        m_job.SetCallback(&m_progress);
    }

    // Gives the single network of the report. With none, the expectation fails but the test goes
    // on, so an empty static object is returned instead of a dangling reference. The errors a test
    // reads through it belong to m_report.
    const CParameterExportImportNetwork& OnlyNetwork()
    {
        static const CParameterExportImportNetwork kNone;
        EXPECT_EQ(m_report.GetNetworks().size(), 1u);
        return m_report.GetNetworks().empty() ? kNone : *m_report.GetNetworks().front();
    }

    CObjectDeviceModel m_model;
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CTestParameterDevice m_device;
    CParameterProcessBase m_job;
    CProgressRecorder m_progress;
    std::atomic<int> m_runFlag{1};
};

TEST_F(ParameterDeviceTest, UploadReadsEveryEntryAndCountsTheContainers)
{
    m_model.SetObject(0x3001, 1, LittleEndian(2000, 4));
    m_model.SetObject(0x3001, 3, {2});
    m_model.SetObject(0x2201, 0, {1, 2, 3});
    CObjectDictionary dictionary;
    const auto gain = MakeObjectEntry(0x3001, 1, DataTypeUInt32);
    const auto domain = MakeObjectEntry(0x2201, 0, DataTypeDomain);
    const auto record = MakeObjectEntry(0x2202, 0, DataTypeStruct);
    // 0x3001/2 is absent from the model, so its read is refused. It stands in the middle of the
    // list to show that the walk goes on to 0x3001/3 after a failure.
    const auto missing = MakeObjectEntry(0x3001, 2, DataTypeUInt32);
    const auto writeOnly = MakeObjectEntry(0x3001, 4, DataTypeUInt16, {}, AccessWO);
    const auto polePairs = MakeObjectEntry(0x3001, 3, DataTypeUInt8);
    FillDictionary(dictionary,
                   {gain.get(), domain.get(), record.get(), missing.get(), writeOnly.get(), polePairs.get()});

    // One failed object makes the whole upload return false, although the values of the others are
    // kept.
    EXPECT_FALSE(m_device.ReadObjectDictionary(&m_job, &dictionary, m_runFlag));
    EXPECT_EQ(dictionary.FindEntry(0x3001, 1)->m_value, LittleEndian(2000, 4));
    EXPECT_EQ(dictionary.FindEntry(0x2201, 0)->m_value, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(dictionary.FindEntry(0x3001, 3)->m_value, std::vector<uint8_t>{2});
    // Five entries may be uploaded: each is one step, the failed one and the record included.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{200, 400, 600, 800, 1000}));
    EXPECT_EQ(m_job.GetProgressPosition(), 5u);
    const auto commands = m_recorder.TakeCommands();
    // Four commands for six entries: the write-only entry is not read at all, and the record
    // counts as a step without a command. The refused read did reach the device.
    ASSERT_EQ(commands.size(), 4u);
    const auto& errors = OnlyNetwork().GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    // Kind 2 marks a failed read, with an empty value because there was none to show. Failed
    // writes below have kind 1 and carry the value.
    EXPECT_EQ(errors[0]->kind, 2);
    EXPECT_EQ(errors[0]->index, 0x3001);
    EXPECT_EQ(errors[0]->subIndex, 2);
    EXPECT_EQ(errors[0]->errorCode, CObjectDeviceModel::kRefusedCode);
    EXPECT_EQ(errors[0]->value, "");
}

TEST_F(ParameterDeviceTest, EmptyUploadSucceedsWithoutProgressAndAStopEndsTheWalk)
{
    CObjectDictionary empty;
    EXPECT_TRUE(m_device.ReadObjectDictionary(&m_job, &empty, m_runFlag));
    EXPECT_TRUE(m_progress.m_perMille.empty());
    EXPECT_FALSE(m_device.ReadObjectDictionary(&m_job, nullptr, m_runFlag));
    EXPECT_FALSE(m_device.WriteObjectDictionary(&m_job, nullptr, m_runFlag));
    // A missing job fails even with an empty dictionary, which succeeds when a job is given.
    EXPECT_FALSE(m_device.ReadObjectDictionary(nullptr, &empty, m_runFlag));

    CObjectDictionary dictionary;
    const auto first = MakeObjectEntry(0x3001, 1, DataTypeUInt32);
    const auto second = MakeObjectEntry(0x3001, 2, DataTypeUInt32);
    FillDictionary(dictionary, {first.get(), second.get()});
    m_runFlag = 0;
    EXPECT_FALSE(m_device.ReadObjectDictionary(&m_job, &dictionary, m_runFlag));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
    // The position stands at 2 of 2 although neither entry was read, so it cannot be taken as a
    // count of objects transferred.
    EXPECT_EQ(m_job.GetProgressPosition(), 2u);
}

TEST_F(ParameterDeviceTest, DownloadLeavesClaimedEntriesToTheRulesAndReportsFailedWrites)
{
    // The order of adding is the order in GetParameterExceptions, so index 0 at the end of this
    // test is the skipping rule.
    m_device.AddParameterException(std::make_unique<CSkippedParameterException>());
    m_device.AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    m_model.RefuseWrites(0x3001, 2);
    CObjectDictionary dictionary;
    // The time stands before the date on purpose: the rule has to write subindex 1 before subindex
    // 2, whatever the order in the dictionary.
    const auto time = MakeObjectEntry(0x1020, 2, DataTypeUInt32, LittleEndian(0x22, 4));
    const auto date = MakeObjectEntry(0x1020, 1, DataTypeUInt32, LittleEndian(0x11, 4));
    const auto skipped = MakeObjectEntry(0x1010, 1, DataTypeUInt32, LittleEndian(0x65766173, 4));
    const auto domain = MakeObjectEntry(0x2201, 0, DataTypeDomain, {1, 2});
    const auto refused = MakeObjectEntry(0x3001, 2, DataTypeUInt32, LittleEndian(4000, 4));
    const auto plain = MakeObjectEntry(0x3001, 1, DataTypeUInt32, LittleEndian(2500, 4));
    FillDictionary(dictionary, {time.get(), date.get(), skipped.get(), domain.get(), refused.get(), plain.get()});

    // The progress expected below is in sixths of 1000, rounded down. Two successful writes give
    // 166 and 333, the three claimed entries 500, 666 and 833. The refused write never counts, so
    // the job stays at 5 of 6 and 1000 is not reached.
    EXPECT_FALSE(m_device.WriteObjectDictionary(&m_job, &dictionary, m_runFlag));
    std::vector<std::pair<uint16_t, uint8_t>> written;
    for (const SRecordedCommand& command : m_recorder.TakeCommands())
    {
        written.emplace_back(command.index, command.subIndex);
    }
    // The walk writes the plain entries; the date and time follow, date first; 0x1010 never goes.
    EXPECT_EQ(written, (std::vector<std::pair<uint16_t, uint8_t>>{
                           {0x2201, 0}, {0x3001, 2}, {0x3001, 1}, {0x1020, 1}, {0x1020, 2}}));
    // The domain and the plain write are steps of the walk (2 of 6), the refused write is none;
    // the rules go on from there with their three claims.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{166, 333, 500, 666, 833, 833}));
    const auto& errors = OnlyNetwork().GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 1);
    // The refused value 4000 is 0xFA0, shown with eight digits for its four bytes.
    EXPECT_EQ(errors[0]->value, "0x00000FA0");
    // The skipping rule had claimed 0x1010/1. Its count is back at 0 after the download, so a
    // later job starts without old claims.
    EXPECT_EQ(m_device.GetParameterExceptions()[0]->GetCount(), 0u);
}

TEST_F(ParameterDeviceTest, ValueOfTheWrongSizeIsReportedAndNeverWritten)
{
    CObjectDictionary dictionary;
    // The bytes C4 09 are 2500 in little-endian, but a UInt32 needs four of them. The size is
    // checked before the command, so the error code does not come from the device and the object
    // stays unset.
    const auto shortValue = MakeObjectEntry(0x3001, 1, DataTypeUInt32, {0xC4, 0x09});
    FillDictionary(dictionary, {shortValue.get()});
    EXPECT_FALSE(m_device.WriteObjectDictionary(&m_job, &dictionary, m_runFlag));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
    EXPECT_EQ(m_model.FindObject(0x3001, 1), nullptr);
    const auto& errors = OnlyNetwork().GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 1);
    EXPECT_EQ(errors[0]->errorCode, 0x1000000Cu);
}

TEST_F(ParameterDeviceTest, StoppedDownloadRunsNoRuleAndResetsThemAll)
{
    // A rule that stops the job when it is offered its first entry.
    class CStoppingException : public CParameterException
    {
    public:
        // Keeps a reference to the fixture's flag, so storing 0 in CollectObject is seen by the
        // walk that is just running.
        explicit CStoppingException(std::atomic<int>& runFlag) : m_stop(runFlag) {}
        int CollectObject(CObjectEntry*) override
        {
            m_stop = 0;
            // 0 leaves the entry unclaimed. It is thus not a claim of this rule that keeps
            // 0x3001/1 from being written, but the flag, which has to be looked at again after the
            // rules were asked.
            return 0;
        }
        int Execute(CParameterProcessBase*, uint32_t&, const std::atomic<int>&) override
        {
            ++m_executed;
            return 1;
        }
        std::atomic<int>& m_stop;
        int m_executed = 0;
    };
    m_device.AddParameterException(std::make_unique<CConfigurationDateTimeException>(0x1020));
    auto stopping = std::make_unique<CStoppingException>(m_runFlag);
    // The plain pointer is taken before the move. The device owns the rule from then on, and the
    // pointer is good as long as the device keeps it.
    CStoppingException* stopper = stopping.get();
    m_device.AddParameterException(std::move(stopping));
    CObjectDictionary dictionary;
    const auto date = MakeObjectEntry(0x1020, 1, DataTypeUInt32, LittleEndian(0x11, 4));
    const auto plain = MakeObjectEntry(0x3001, 1, DataTypeUInt32, LittleEndian(1, 4));
    FillDictionary(dictionary, {date.get(), plain.get()});
    EXPECT_FALSE(m_device.WriteObjectDictionary(&m_job, &dictionary, m_runFlag));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
    EXPECT_EQ(stopper->m_executed, 0);
    // The date and time rule drops what it collected even though it was never executed. Otherwise
    // the date of the stopped job could go out with the next one.
    EXPECT_EQ(m_device.GetParameterExceptions()[0]->GetCount(), 0u);
}

TEST_F(ParameterDeviceTest, RulesThatRunWithNothingToDownloadReportNoProgress)
{
    m_device.AddParameterException(std::make_unique<CSkippedParameterException>());
    CObjectDictionary dictionary;
    const auto readOnly = MakeObjectEntry(0x1000, 0, DataTypeUInt32, LittleEndian(1, 4), AccessRO);
    FillDictionary(dictionary, {readOnly.get()});
    EXPECT_TRUE(m_device.WriteObjectDictionary(&m_job, &dictionary, m_runFlag));
    // A read-only entry is no download step, so the total is 0. No per-mille value can be formed
    // from that, and none is reported, while the download itself succeeds.
    EXPECT_EQ(m_job.GetProgressTotal(), 0u);
    EXPECT_TRUE(m_progress.m_perMille.empty());
}

TEST_F(ParameterDeviceTest, StoreAndResetWaitsAfterTheStoreAndRestartsTheDevice)
{
    // Time moves only by the waits under this clock, so the start times below can be compared
    // exactly: the restart begins at start + 333.
    CManualClockScope clock;
    const uint64_t start = clock.Now();
    ASSERT_TRUE(m_device.StoreAndReset());
    const auto commands = m_recorder.TakeCommands();
    std::vector<uint32_t> ids;
    for (const SRecordedCommand& command : commands)
    {
        ids.push_back(command.id);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{0xB0011, 0x50001, 0x50021, 0x50011}));
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].startMilliseconds, start);
    EXPECT_EQ(commands[1].startMilliseconds, start + 333);
    EXPECT_EQ(commands[1].firstInput, 1u);
}

TEST_F(ParameterDeviceTest, TheFirstDeviceErrorOfAJobStays)
{
    m_model.FailCommand(0xB0011, 0x08000020);
    EXPECT_FALSE(m_device.StoreAndReset());
    m_model.FailCommand(0xB0011, 0x08000021);
    // This second failure has another code, and the report must still show the first one,
    // 0x08000020.
    EXPECT_FALSE(m_device.Store());
    ASSERT_NE(m_report.GetDeviceError(), nullptr);
    EXPECT_EQ(m_report.GetDeviceError()->GetKind(), 1);
    EXPECT_EQ(m_report.GetDeviceError()->GetDescription(), "error 0x08000020");
    // A failed store restarts nothing.
    EXPECT_EQ(m_recorder.TakeCommands().size(), 2u);

    m_model.FailCommand(0x50001, 0x1000000B);
    // A fresh report is needed because the other already holds its one device error. It is a local
    // of the test, so the device must not report anything once the test body has ended.
    CParameterExportImportReportHandling report;
    m_device.SetReportHandling(&report);
    EXPECT_FALSE(m_device.Reset());
    ASSERT_NE(report.GetDeviceError(), nullptr);
    // Kind 2 is a failed reset, kind 1 above a failed store.
    EXPECT_EQ(report.GetDeviceError()->GetKind(), 2);
}

TEST_F(ParameterDeviceTest, SelectNetworkRoutesByTheUpperBitsOfTheRoute)
{
    m_model.m_nodeId = 4;
    // Remote network 0x0005, remote node 0x12; the low byte is not part of the route.
    m_model.SetObject(0x1F2C, 1, LittleEndian(0x000512FF, 4));
    // The route sits at the network index plus 1: index 0 reads subindex 1, and index 253 reads
    // subindex 254. Index 254 would need subindex 255 and is turned down before any command.
    m_model.SetObject(0x1F2C, 254, LittleEndian(0x00070300, 4));
    m_model.SetObject(0x6041, 0, LittleEndian(0, 2));
    ASSERT_TRUE(m_device.SelectNetwork(0));
    uint16_t status = 0;
    ASSERT_TRUE(m_wrapper.ReadObjectData(0x6041, 0, &status, 2, nullptr));
    auto commands = m_recorder.TakeCommands();
    // The first command reads the route, the second is the read of 0x6041 that uses it. From
    // 0x000512FF the upper 16 bits give network 5 and the next 8 bits node 0x12; the FF is
    // dropped.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].index, 0x1F2C);
    EXPECT_EQ(commands[0].subIndex, 1);
    EXPECT_EQ(commands[1].settings,
              (std::map<std::string, uint32_t>{{"NodeId", 4}, {"RemoteNetworkId", 5}, {"RemoteNodeId", 0x12}}));
    // Selecting a network leaves settings on the wrapper, so the following read runs under the
    // ownership of the calling thread.
    EXPECT_EQ(commands[1].lockOwner, DvxGetCurrentThreadId());

    // The highest index with a route, and the first without one: refused without a command.
    ASSERT_TRUE(m_device.SelectNetwork(253));
    EXPECT_EQ(m_recorder.TakeCommands().at(0).subIndex, 254);
    EXPECT_FALSE(m_device.SelectNetwork(254));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}

TEST_F(ParameterDeviceTest, DeviceTextNamesTheNodeWhenThereIsOne)
{
    CStdStr text;
    m_model.m_nodeId = 3;
    ASSERT_TRUE(m_device.GetDeviceText(text));
    EXPECT_EQ(text, "KORA4 [Node 3]");
    // Node 0 counts as no node, so the text is the bare device name without brackets.
    m_model.m_nodeId = 0;
    ASSERT_TRUE(m_device.GetDeviceText(text));
    EXPECT_EQ(text, "KORA4");
}

TEST_F(ParameterDeviceTest, ConversionWithoutDeviceVersionsFailsWithItsObjectError)
{
    CObjectDictionary dictionary;
    // The version query of the device fails, so there is no target version and no step of a
    // conversion can be chosen.
    m_model.FailCommand(0x40001, 0x10000010);
    EXPECT_FALSE(m_device.ConvertParameters(&dictionary, SVersionRecord{0x0170, 0, 0, 0}));
    const auto& errors = OnlyNetwork().GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 4);
    EXPECT_EQ(errors[0]->errorDescription, "Failed Converting  Parameters!");
    // The failure belongs to no single object, so the index is 0xFFFF. Kind 4 sets it apart from
    // read and write errors.
    EXPECT_EQ(errors[0]->index, 0xFFFF);
}
TEST_F(ParameterDeviceTest, ConversionRunsTheChainFromTheFilesVersionToTheDevices)
{
    m_device.AddDataConverter(std::make_unique<CParameterDataConverter_2033hTo2100h>());
    m_device.AddDataConverter(std::make_unique<CParameterDataConverter_2101hTo2110h>());
    // The file has version 0x2033 and the device 0x2110, so both converters have to run, one after
    // the other.
    m_model.m_versions[0] = 0x2110;
    CObjectDictionary dictionary;
    // Sensor type 1 with 500 pulses, which the second step needs.
    const auto gain = MakeObjectEntry(0x60FB, 2, DataTypeUInt16, LittleEndian(100, 2));
    const auto others = MakeObjectEntry(0x60FB, 1, DataTypeUInt16, LittleEndian(10, 2));
    const auto third = MakeObjectEntry(0x60FB, 3, DataTypeUInt16, LittleEndian(10, 2));
    const auto pulses = MakeObjectEntry(0x2210, 1, DataTypeUInt16, LittleEndian(500, 2));
    const auto sensor = MakeObjectEntry(0x2210, 2, DataTypeUInt16, LittleEndian(1, 2));
    const auto polePairs = MakeObjectEntry(0x6410, 3, DataTypeUInt8, {1});
    FillDictionary(dictionary, {gain.get(), others.get(), third.get(), pulses.get(), sensor.get(), polePairs.get()});
    ASSERT_TRUE(m_device.ConvertParameters(&dictionary, {0x2033, 0, 0, 0}));
    // x 32 by the first step; the second leaves it at a resolution of 2000 counts.
    EXPECT_EQ(dictionary.FindEntry(0x60FB, 2)->m_value, LittleEndian(3200, 2));
    // This reference is used again after the second conversion, which reports into the same
    // network.
    const CParameterExportImportNetwork& network = OnlyNetwork();
    EXPECT_EQ(network.GetOldVersion(), 0x2033);
    EXPECT_EQ(network.GetNewVersion(), 0x2110);
    // One record per object, carried through both steps.
    EXPECT_EQ(network.GetObjectConversions().size(), 3u);

    // A step that fails (the second needs the sensor objects) fails the conversion.
    CObjectDictionary withoutSensor;
    FillDictionary(withoutSensor, {gain.get(), others.get(), third.get()});
    // The gains alone satisfy the first step but not the second, so a success at the start of the
    // chain does not hide a failure later on.
    EXPECT_FALSE(m_device.ConvertParameters(&withoutSensor, {0x2033, 0, 0, 0}));
    ASSERT_EQ(network.GetObjectErrors().size(), 1u);
    EXPECT_EQ(network.GetObjectErrors()[0]->errorDescription, "Failed Converting  Parameters!");
}

TEST_F(ParameterDeviceTest, FailedRestoreOfTheDefaultsIsShownNotReported)
{
    // Catches the messages that would otherwise be shown to a user, so the test can count them.
    CRecordingMessageService messages;
    EXPECT_TRUE(m_device.RestoreDefaultParameters(&m_job, 1));
    m_model.FailCommand(0xB0012, 0x08000020);
    // The last argument decides whether a failure is shown: 0 fails silently, 1 adds one message.
    // The return value is false in both cases.
    EXPECT_FALSE(m_device.RestoreDefaultParameters(&m_job, 0));
    EXPECT_TRUE(messages.GetShown().empty());
    EXPECT_FALSE(m_device.RestoreDefaultParameters(&m_job, 1));
    ASSERT_EQ(messages.GetShown().size(), 1u);
    EXPECT_EQ(messages.GetShown()[0].mainText, "Failed restoring default parameters.");
    EXPECT_TRUE(m_report.GetNetworks().empty());
    EXPECT_EQ(m_report.GetDeviceError(), nullptr);
    // A restore that worked is followed by the check that the device still answers.
    std::vector<uint32_t> ids;
    // Four commands from three calls: the restore that worked sends 0xB0012 and then 0x40001, and
    // each failed one ends after 0xB0012.
    for (const SRecordedCommand& command : m_recorder.TakeCommands())
    {
        ids.push_back(command.id);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{0xB0012, 0x40001, 0xB0012, 0xB0012}));
}
} // namespace
