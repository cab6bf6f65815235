// The Prax and Soriv devices and the walks over a parameter dictionary: which entries take part,
// which are written, the rules' claims (all of them for Prax, the first for Soriv), the progress
// and the errors in the report.
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/engine/devices/SorivParameterDevice.h"
#include "exportimport/engine/exceptions/PraxParameterSafeStateHandler.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ParameterEntries.h"
#include "tests/exportimport/engine/ProgressRecorder.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/RuleNames.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A rule that claims the parameters of its indices and records what the device asks of it.
class CClaimingException : public CParameterException
{
public:
    // An empty set makes a rule that claims nothing but still records what it is offered.
    explicit CClaimingException(std::set<uint16_t> indices) : m_indices(std::move(indices)) {}

    // The index is recorded before the check, so m_offered also holds the parameters this rule
    // turns down. The sub-index plays no part in the claim.
    int CollectParameter(CParameterEntry* entry) override
    {
        m_offered.push_back(entry->GetIndex());
        if (m_indices.count(entry->GetIndex()) == 0)
        {
            return 0;
        }
        // The base count must grow with each claim. The run of the rule moves the job's position
        // on by this count, so a claim without it would leave the position short at the end of a
        // download.
        AddCount();
        return 1;
    }
    // Whether a dictionary is bound is noted at the moment of the run, because the state before or
    // after it proves nothing. The work itself, the advance of the position included, stays with
    // the base class.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override
    {
        m_executedWithDictionary = m_dictionary != nullptr;
        ++m_executions;
        return CParameterException::Execute(job, position, runFlag);
    }
    // This clears the count of the base class but keeps m_offered and the other records, so that a
    // test can still read them after the walk has reset its rules.
    int Reset() override
    {
        ++m_resets;
        return ResetCount();
    }

    std::set<uint16_t> m_indices;
    std::vector<uint16_t> m_offered;
    // It starts as true so that an expectation of false also proves that Execute has run.
    bool m_executedWithDictionary = true;
    int m_executions = 0;
    int m_resets = 0;
};

// The family's device with the test's rules in place of its own.
template <class TDevice>
class CRuleDevice : public TDevice
{
public:
    // The family's constructor has already put its own rules in place when this body runs, so they
    // are removed here. The base depends on the template parameter, so its members are found only
    // through this->.
    CRuleDevice() { this->DeleteParameterExceptions(); }

    // The reference is taken before the move, since the pointer is null afterwards. The rule
    // itself stays where it is on the heap, so the reference holds for as long as the device keeps
    // the rule.
    CClaimingException& AddRule(std::set<uint16_t> indices)
    {
        auto rule = std::make_unique<CClaimingException>(std::move(indices));
        CClaimingException& added = *rule;
        this->AddParameterException(std::move(rule));
        return added;
    }
};

// Both devices share one wrapper, one recorder and one report, so a test sees the commands and
// errors of both in the same place. The members they point to are declared before them and are
// therefore destroyed after them.
class ParameterDictionaryDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        // The casts give the braced list one element type. Two pointers to different device
        // classes would not deduce a common type for the loop.
        for (CParameterDevice* device :
             {static_cast<CParameterDevice*>(&m_prax), static_cast<CParameterDevice*>(&m_soriv)})
        {
            device->SetCommunication(&m_wrapper);
            device->SetReportHandling(&m_report);
        }
        m_job.SetCallback(&m_progress);
    }

    // Gives the index and bytes of the write commands in the order they were sent, with reads and
    // other commands left out. A write that the device refuses is in the list too, as the attempt
    // is what gets recorded.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Writes()
    {
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> writes;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            if (IsWriteCommand(command.id))
            {
                writes.emplace_back(command.index, command.data);
            }
        }
        return writes;
    }

    // The report has no network until something is entered in it, so an error-free walk is
    // answered with a static empty list, which lets the method return a reference in both cases.
    // Errors of the first network are the ones seen here.
    const std::vector<std::unique_ptr<CParameterExportImportObjectError>>& Errors()
    {
        static const std::vector<std::unique_ptr<CParameterExportImportObjectError>> kNone;
        return m_report.GetNetworks().empty() ? kNone : m_report.GetNetworks().front()->GetObjectErrors();
    }

    CManualClockScope m_clock;
    CObjectDeviceModel m_model;
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CRuleDevice<CPraxParameterDevice> m_prax;
    CRuleDevice<CSorivParameterDevice> m_soriv;
    CParameterProcessBase m_job;
    CProgressRecorder m_progress;
    // The walks go on while this is not 0. A test sets it to 0 to stop them.
    std::atomic<int> m_runFlag{1};
};
} // namespace

// The rule names are taken from fresh devices, because the fixture's own devices have had their
// family rules removed.
TEST_F(ParameterDictionaryDeviceTest, KindsHandlersAndClones)
{
    EXPECT_EQ(m_prax.GetClassTags(), "-CPraxParameterDevice-CParameterDevice-");
    EXPECT_EQ(m_soriv.GetClassTags(), "-CSorivParameterDevice-CParameterDevice-");
    EXPECT_TRUE(m_prax.IsKindOf("CPraxParameterDevice"));
    EXPECT_FALSE(m_soriv.IsKindOf("CPraxParameterDevice"));
    ASSERT_NE(m_prax.GetSafeStateHandler(), nullptr);
    // A handler refers back to its device. That is why a clone needs a handler of its own, which
    // the comparison of the two pointers further down checks.
    EXPECT_EQ(m_prax.GetSafeStateHandler()->GetDevice(), &m_prax);
    EXPECT_EQ(m_soriv.GetSafeStateHandler(), nullptr);
    EXPECT_TRUE(m_prax.GetDataConverters().empty());
    EXPECT_EQ(RuleNames(CSorivParameterDevice()),
              (std::vector<std::string>{"CSorivPdoParameterException", "CSorivEtherCATSyncManagerException",
                                        "CSorivInputOutputParameterException", "CSorivMotorSensorParameterException"}));
    EXPECT_EQ(RuleNames(CPraxParameterDevice()), (std::vector<std::string>{"CPraxTuningOutputParameterException"}));
    const auto clone = m_prax.Clone();
    EXPECT_TRUE(clone->IsKindOf("CPraxParameterDevice"));
    // A clone starts unbound: neither the communication nor the report of its source is carried
    // over, so both must be set before it is used for a transfer.
    EXPECT_EQ(clone->GetCommunication(), nullptr);
    EXPECT_NE(clone->GetSafeStateHandler(), m_prax.GetSafeStateHandler());
    EXPECT_EQ(m_soriv.Clone()->GetReportHandling(), nullptr);
}

// Only persistent entries are read; a failure is reported with an empty value and still steps.
TEST_F(ParameterDictionaryDeviceTest, UploadReadsThePersistentEntries)
{
    // 0x3002 is left out of the model, so reading it is refused. 0x3003 stands last in the
    // dictionary to show that the walk goes on after the failure.
    m_model.SetObject(0x3001, 0, LittleEndian(1234, 2));
    m_model.SetObject(0x3003, 0, LittleEndian(7, 2));
    CParameterDictionary dictionary;
    AddParameters(dictionary, {{0x3001, 0},
                               {0x3002, 0, "UINT", "5", true, 4, "Missing"},
                               {0x3004, 0, "UINT", "9", false},
                               {0x3003, 0}});

    // One failed entry makes the whole result false, although the two others have been read.
    EXPECT_FALSE(m_prax.ReadParameters(&m_job, &dictionary, m_runFlag));
    uint64_t number = 0;
    dictionary.FindEntryByIndex(0x3001, 0)->GetValue().GetUInt64(&number);
    EXPECT_EQ(number, 1234u);
    dictionary.FindEntryByIndex(0x3003, 0)->GetValue().GetUInt64(&number);
    EXPECT_EQ(number, 7u);
    // Three persistent entries make the total: 1/3 gives 333, 2/3 gives 666 and 3/3 gives 1000,
    // cut to whole numbers. The non-persistent 0x3004 is not part of the total.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{333, 666, 1000}));
    EXPECT_EQ(m_job.GetProgressPosition(), 3u);
    ASSERT_EQ(Errors().size(), 1u);
    // A failed read is entered with kind 2, a failed write with kind 1.
    EXPECT_EQ(Errors()[0]->kind, 2);
    EXPECT_EQ(Errors()[0]->index, 0x3002);
    EXPECT_EQ(Errors()[0]->parameterName, "Missing");
    EXPECT_EQ(Errors()[0]->value, "");
    EXPECT_EQ(Errors()[0]->errorCode, CObjectDeviceModel::kRefusedCode);
}

// A walk with nothing to do succeeds, while a missing job or dictionary fails. A stopped walk
// fails too, but it still brings the position to its end.
TEST_F(ParameterDictionaryDeviceTest, WalksWithoutEntriesJobOrRunFlag)
{
    CParameterDictionary empty;
    // The dictionary does hold an entry, but a non-persistent one, so the total is 0 and no
    // progress is sent.
    AddParameters(empty, {{0x3001, 0, "UINT", "1", false}});
    EXPECT_TRUE(m_prax.ReadParameters(&m_job, &empty, m_runFlag));
    EXPECT_TRUE(m_prax.WriteParameters(&m_job, &empty, m_runFlag));
    EXPECT_EQ(m_job.GetProgressTotal(), 0u);
    EXPECT_TRUE(m_progress.m_perMille.empty());
    EXPECT_FALSE(m_prax.ReadParameters(nullptr, &empty, m_runFlag));
    // The null here is the dictionary to write. The description is present, so it cannot be the
    // cause of the failure.
    EXPECT_FALSE(m_prax.WriteParameterDictionary(&m_job, nullptr, &empty, m_runFlag));

    // A dropped run flag ends the walk at once, the rules do not run but are reset.
    CClaimingException& rule = m_prax.AddRule({});
    CParameterDictionary dictionary;
    AddParameters(dictionary, {{0x3001, 0}, {0x3002, 0}});
    m_runFlag = 0;
    EXPECT_FALSE(m_prax.WriteParameters(&m_job, &dictionary, m_runFlag));
    EXPECT_FALSE(m_prax.ReadParameters(&m_job, &dictionary, m_runFlag));
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
    EXPECT_EQ(rule.m_executions, 0);
    // Two walks have been started but one reset is counted: the download resets the rules and the
    // upload leaves them alone.
    EXPECT_EQ(rule.m_resets, 1);
    // Both entries count as passed although no command was sent for them.
    EXPECT_EQ(m_job.GetProgressPosition(), 2u);
}

// A Prax parameter is offered to every rule; claimed ones are not written and take no step, a
// failed write is reported with its scaled value and unit and takes none either; then the rules
// run without a dictionary, counting on from the walk, and are reset.
TEST_F(ParameterDictionaryDeviceTest, PraxDownloadOffersEveryRuleAndReportsScaledValues)
{
    // 0x3002 is claimed by both rules on purpose. It shows that a first claim does not keep the
    // parameter from the next rule, and it is then counted twice.
    CClaimingException& first = m_prax.AddRule({0x3002});
    CClaimingException& second = m_prax.AddRule({0x3002, 0x3003});
    m_model.RefuseWrites(0x3004, 0);
    CParameterDictionary dictionary;
    AddParameters(dictionary, {{0x3001, 0, "UINT", "11"},
                               {0x3002, 0, "UINT", "12"},
                               {0x3003, 0, "UINT", "13"},
                               {0x3004, 0, "UINT", "1500", true, 4, "Speed", "0.01", "mm/s"},
                               {0x3005, 0, "UINT", "15", false}});

    EXPECT_FALSE(m_prax.WriteParameters(&m_job, &dictionary, m_runFlag));
    const auto writes = Writes();
    // The refused write of 0x3004 is the second one here. The claimed 0x3002 and 0x3003 are
    // missing, as is the non-persistent 0x3005, which the rules are not offered either.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(uint16_t{0x3001}, LittleEndian(11, 2)));
    EXPECT_EQ(writes[1].first, 0x3004);
    EXPECT_EQ(first.m_offered, (std::vector<uint16_t>{0x3001, 0x3002, 0x3003, 0x3004}));
    EXPECT_EQ(second.m_offered, first.m_offered);
    // One written entry steps to 1/4; the rules add their claims (1, then 2) to the position.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{250}));
    EXPECT_EQ(first.m_executions, 1);
    EXPECT_FALSE(first.m_executedWithDictionary);
    EXPECT_EQ(second.m_resets, 1);
    EXPECT_EQ(second.GetCount(), 0u);
    // The position is 1 for the written 0x3001, plus 1 claim of the first rule, plus 2 of the
    // second. It meets the total of 4 because the double claim of 0x3002 makes up for the step
    // that the failed 0x3004 did not take.
    EXPECT_EQ(m_job.GetProgressPosition(), 4u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0]->kind, 1);
    EXPECT_EQ(Errors()[0]->parameterName, "Speed");
    // The raw 1500 times the factor 0.01 gives 15, followed by the unit.
    EXPECT_EQ(Errors()[0]->value, "15 mm/s");
}

// A Soriv parameter goes to the first rule that claims it; the description lets through only
// what it holds as write or readWrite, the others only step.
TEST_F(ParameterDictionaryDeviceTest, SorivDownloadWritesWhatTheDescriptionAllows)
{
    // Both rules want 0x3002 here as well. With this device the order in which they were added
    // decides, and the second rule does not get to see it.
    CClaimingException& first = m_soriv.AddRule({0x3002});
    CClaimingException& second = m_soriv.AddRule({0x3002, 0x3003});
    CParameterDictionary description;
    // The fifth value is the access: entries with 3 or 4 go through, those with 2 or 1 do not.
    // 0x3005 has no entry here at all and is treated like the ones held back.
    AddParameters(description, {{0x3001, 0, "UINT", "0", true, 3},
                                {0x3002, 0, "UINT", "0", true, 4},
                                {0x3003, 0, "UINT", "0", true, 4},
                                {0x3004, 0, "UINT", "0", true, 2},
                                {0x3006, 0, "UINT", "0", true, 1}});
    CParameterDictionary dictionary;
    AddParameters(dictionary, {{0x3001, 0, "UINT", "21"},
                               {0x3002, 0, "UINT", "22"},
                               {0x3003, 0, "UINT", "23"},
                               {0x3004, 0, "UINT", "24"},
                               {0x3005, 0, "UINT", "25"},
                               {0x3006, 0, "UINT", "26"}});

    // An entry held back by the description is no failure, so the result stays true and the report
    // stays empty.
    EXPECT_TRUE(m_soriv.WriteParameterDictionary(&m_job, &dictionary, &description, m_runFlag));
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(uint16_t{0x3001}, LittleEndian(21, 2)));
    // The description is asked before the rules: 0x3004, 0x3005 and 0x3006 are not offered to
    // either of them.
    EXPECT_EQ(first.m_offered, (std::vector<uint16_t>{0x3001, 0x3002, 0x3003}));
    EXPECT_EQ(second.m_offered, (std::vector<uint16_t>{0x3001, 0x3003}));
    // Written 0x3001, then 0x3004, 0x3005 and 0x3006 step without a write.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{166, 333, 500, 666}));
    EXPECT_TRUE(Errors().empty());
}

// The reset sends a single command and does not wait for the device.
TEST_F(ParameterDictionaryDeviceTest, SorivResetOnlyClearsTheErrors)
{
    // This device has no communication. Its reset succeeds without sending anything, so the one
    // command found below comes from m_soriv.
    CSorivParameterDevice unbound;
    const uint64_t start = m_clock.Now();
    EXPECT_TRUE(unbound.Reset());
    EXPECT_TRUE(m_soriv.Reset());
    const auto commands = m_recorder.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, KmxCommandId::ErrorHandling::kClearDeviceErrors);
    // The manual clock has not moved, so no waiting time was spent in either reset.
    EXPECT_EQ(m_clock.Now(), start);
}
