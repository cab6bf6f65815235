/*
 * Runs the profile export jobs against an in-memory device and checks their values, commands,
 * messages and files. SSorivBench sets up a device, a description text and the object values;
 * ReadDictionary runs a dictionary job over them, and the configuration jobs then store that
 * dictionary as a .srcf or .sraf file. Two conditions decide whether a parameter is exported, the
 * job's filter and the saved flag of the description, with the identity objects going along
 * unfiltered. Stored files are checked with xmllint and python3, independently of the program's
 * own reader.
 */
#include "core/command/KmxCommandIds.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/engine/devices/SorivParameterDevice.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterExport.h"
#include "exportimport/formats/profile/SrafParameterExport.h"
#include "exportimport/formats/profile/SrcfParameterExport.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/exportimport/engine/JobBench.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>

using jobtest::SJobBench;
using profiletest::Document;
using profiletest::SParameter;

namespace
{
constexpr int kSucceeded = CParameterProcessBase::kStateSucceeded;
constexpr int kFailed = CParameterProcessBase::kStateFailed;
constexpr int kStopped = CParameterProcessBase::kStateStopped;

// Low byte first, as the model holds its objects: 0x60100001 becomes 01 00 10 60.
std::vector<uint8_t> Bytes32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// A controller description: the identity objects, two saved values and a volatile one.
std::string ControllerDescription()
{
    // No parameter has an actualValue, so a value found later was read from the device. Scratch is
    // in the filter but not saved, and Unlisted is saved but not in the filter, so each one tests
    // a single condition. The old creator, name and date are there to be replaced by a store job.
    return Document({{"PARAM_ProductCode", "0x1018", 2, "UDINT", "Saved", "-"},
                     {"PARAM_RevisionNumber", "0x1018", 3, "UDINT", "Saved", "-"},
                     {"Speed", "0x2000", 0, "UINT", "Saved", "-"},
                     {"Gain", "0x2001", 0, "UINT", "Saved", "-"},
                     {"Scratch", "0x2002", 0, "UINT", "Volatile", "-"},
                     {"Unlisted", "0x2003", 0, "UINT", "Saved", "-"}},
                    " fileCreator=\"someone\" fileName=\"old.srcf\" fileCreationDate=\"01.02.2003\"");
}

CParameterFilter ControllerFilter()
{
    // Leaves out the two PARAM_ objects on purpose: the tests expect them in the dictionary all
    // the same.
    CParameterFilter filter;
    filter.AddParameter("Speed", 0x2000, 0);
    filter.AddParameter("Gain", 0x2001, 0);
    filter.AddParameter("Scratch", 0x2002, 0);
    return filter;
}

// The Soriv bench: the device of that class on the in-memory device holding the values.
struct SSorivBench : SJobBench
{
    SSorivBench()
    {
        // The wrapper belongs to the base struct and the device to this one, so the device is
        // destroyed first and its communication outlives it.
        device.SetCommunication(&wrapper);
        provider.text = ControllerDescription();
        // The two identity values carry the versions in their halves: 0x6010 and 0x0001 here,
        // 0x2126 and 0x0002 in the next line. The configuration test expects them back as the
        // versions the description is asked for.
        model.SetObject(0x1018, 2, Bytes32(0x60100001));
        model.SetObject(0x1018, 3, Bytes32(0x21260002));
        // Low byte first, so these two bytes are 0x1234, which a stored file shows as 4660.
        model.SetObject(0x2000, 0, {0x34, 0x12});
        model.SetObject(0x2001, 0, {0x22, 0x00});
        model.SetObject(0x2002, 0, {0x33, 0x00});
        model.SetObject(0x2003, 0, {0x44, 0x00});
    }

    // The dictionary job's run over the device; its dictionary.
    bool ReadDictionary(CParameterDictionary& dictionary)
    {
        CParameterDictionaryParameterExport job;
        job.SetParameterDevice(&device);
        job.SetParameterFilter(ControllerFilter());
        // Run also returns true for a job that ended in failure, so the state has to be checked as
        // well.
        if (!Run(job) || job.GetProcessState() != kSucceeded)
        {
            return false;
        }
        return job.GetParameterDictionary(dictionary) != 0;
    }

    CSorivParameterDevice device;
    CTemporaryFolder folder;
};

// All bits set stands for "no value", both for a missing entry and for one whose value gives no
// number. None of the expected values equals it, so a missing parameter fails an equality check.
uint64_t ValueOf(const CParameterDictionary& dictionary, const char* uniqueID)
{
    const CParameterEntry* entry = dictionary.FindParameterEntry(uniqueID);
    uint64_t number = 0;
    return entry != nullptr && entry->GetValue().GetUInt64(&number) != 0 ? number : ~uint64_t{0};
}

// The local date as day, month and year, in the form of the fileCreationDate that a store job
// writes. The text takes 10 characters and its end, which fits the 16 of the buffer.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof(text), "%d.%m.%Y", &local);
    return text;
}
} // namespace

// Covers a complete dictionary run: which parameters are selected, how many objects are read,
// which versions the description is asked for, and the events and message at the end.
TEST(ProfileParameterExport, DictionaryJobReadsTheSelectedSavedValuesAndWritesNoFile)
{
    SSorivBench bench;
    CParameterDictionaryParameterExport job;
    ASSERT_EQ(job.SetParameterDevice(&bench.device), 1);
    job.SetParameterFilter(ControllerFilter());
    const std::string target = bench.folder.PathOf("never.xml");
    // A file name is set although this job is to write nothing; otherwise the missing file would
    // prove little.
    job.SetFileName(target);
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kSucceeded);

    CParameterDictionary dictionary;
    ASSERT_EQ(job.GetParameterDictionary(dictionary), 1);
    EXPECT_EQ(ValueOf(dictionary, "Speed"), 0x1234u) << "the device's value replaces the description's";
    EXPECT_EQ(ValueOf(dictionary, "Gain"), 0x22u);
    EXPECT_EQ(ValueOf(dictionary, "PARAM_ProductCode"), 0x60100001u) << "the identity always goes";
    EXPECT_EQ(dictionary.FindParameterEntry("Scratch"), nullptr) << "not saved";
    EXPECT_EQ(dictionary.FindParameterEntry("Unlisted"), nullptr) << "not in the filter";
    // One read each for the product code, the revision number, Speed and Gain. Scratch and
    // Unlisted are sorted out before they cost a command.
    EXPECT_EQ(bench.CountCommands(KmxCommandId::Parameter::kGetObject), 4u);
    EXPECT_FALSE(std::filesystem::exists(target));

    // The description was asked for with the device's versions.
    ASSERT_EQ(bench.provider.asked.size(), 1u);
    EXPECT_EQ(bench.provider.asked[0], (std::array<uint16_t, 4>{0x0170, 0x0402, 0x0001, 0x0000}));
    const auto events = bench.callback.GetEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "started");
    // The first number is 1 for success, the second 1 for a stop; the stopped job below ends with
    // "finished 0 1".
    EXPECT_EQ(events.back(), "finished 1 0");
    EXPECT_NE(std::find(events.begin(), events.end(), "progress 1000"), events.end());
    CStdStr message;
    EXPECT_EQ(job.GetMessage(1, 1, message), 1);
    EXPECT_EQ(message, "Parameters exported");
}

TEST(ProfileParameterExport, AStoppedDictionaryJobKeepsTheValuesReadSoFar)
{
    SSorivBench bench;
    CParameterDictionaryParameterExport job;
    job.SetParameterDevice(&bench.device);
    job.SetParameterFilter(ControllerFilter());
    // Gives the bench's stopper the job to stop; the count below shows that the stop took effect
    // after a single object was read.
    bench.stopper.m_job = &job;
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kStopped);
    EXPECT_EQ(bench.stopper.GetEvents().back(), "finished 0 1");
    EXPECT_EQ(bench.CountCommands(KmxCommandId::Parameter::kGetObject), 1u);
    CParameterDictionary dictionary;
    job.GetParameterDictionary(dictionary);
    // The product code is the first parameter of the description, so it is the one value that
    // arrived before the stop.
    EXPECT_EQ(ValueOf(dictionary, "PARAM_ProductCode"), 0x60100001u) << "read before the stop";
    // Compared for inequality because the entry may be missing or may be there without the
    // device's value; both are fine here.
    EXPECT_NE(ValueOf(dictionary, "Speed"), 0x1234u) << "never read from the device";
    CStdStr message;
    // The second argument asks for the success or the failure text. A stopped job has only the
    // failure text to give.
    EXPECT_EQ(job.GetMessage(1, 1, message), 0) << "a stopped job exported nothing";
    EXPECT_EQ(job.GetMessage(1, 0, message), 1);
}

// A store job can take the versions for its description from the identity values in the dictionary
// instead of asking the device. The cases show when it does, and that the stored file carries the
// dictionary's values and a new header.
TEST(ProfileParameterExport, ConfigurationJobsStoreTheDictionaryUnderTheVersionsItRecords)
{
    struct SCase
    {
        const char* name;
        bool axis;
        uint32_t productCode;
        bool fromDictionary;
    };
    // A product code of 0x00000001 has an upper half of 0, so it names no hardware version. The
    // controller job still uses the dictionary's versions then, while the axis job turns to the
    // device.
    const SCase cases[] = {
        {"controller", false, 0x60100001, true},
        {"axis", true, 0x60100001, true},
        {"controller without hardware version", false, 0x00000001, true},
        {"axis without hardware version", true, 0x00000001, false},
    };
    for (const SCase& test : cases)
    {
        SSorivBench bench;
        // Replaces the product code from the bench's constructor before the dictionary is read, so
        // the dictionary records the code of this case.
        bench.model.SetObject(0x1018, 2, Bytes32(test.productCode));
        CParameterDictionary dictionary;
        ASSERT_TRUE(bench.ReadDictionary(dictionary)) << test.name;
        // The dictionary run has asked for a description and sent commands of its own. Both
        // records are emptied so that the counts below belong to the store job alone.
        bench.provider.asked.clear();
        bench.Commands();
        bench.commands.clear();

        // The axis job converts to the controller job's pointer type because its class derives
        // from it, so the rest of the loop treats both alike.
        std::unique_ptr<CSrcfParameterExport> job =
            test.axis ? std::make_unique<CSrafParameterExport>() : std::make_unique<CSrcfParameterExport>();
        ASSERT_EQ(job->SetParameterDevice(&bench.device), 1);
        job->SetParameterFilter(ControllerFilter());
        ASSERT_EQ(job->SetParameterDictionary(dictionary), 1);
        const std::string target = bench.folder.PathOf(test.axis ? "drive.sraf" : "drive.srcf");
        job->SetFileName(target);
        ASSERT_TRUE(bench.Run(*job)) << test.name;
        EXPECT_EQ(job->GetProcessState(), kSucceeded) << test.name;

        ASSERT_EQ(bench.provider.asked.size(), 1u) << test.name;
        // With the dictionary of the first case this is 0x2126 from the upper half of the revision
        // number, 0x6010 and 0x0001 from the two halves of the product code, and 0x0002 from the
        // lower half of the revision number. The other array holds the versions that the bench's
        // device answers with.
        const std::array<uint16_t, 4> expected =
            test.fromDictionary ? std::array<uint16_t, 4>{0x2126, static_cast<uint16_t>(test.productCode >> 16),
                                                          static_cast<uint16_t>(test.productCode), 0x0002}
                                : std::array<uint16_t, 4>{0x0170, 0x0402, 0x0001, 0x0000};
        EXPECT_EQ(bench.provider.asked[0], expected) << test.name;
        // Asking the device costs one version command; with the versions from the dictionary there
        // is none.
        EXPECT_EQ(bench.CountCommands(KmxCommandId::Device::kGetVersion), test.fromDictionary ? 0u : 1u) << test.name;
        EXPECT_EQ(bench.CountCommands(KmxCommandId::Parameter::kGetObject), 0u) << "a store job reads no value";

        const std::string stored = bench.folder.ReadFile(test.axis ? "drive.sraf" : "drive.srcf");
        EXPECT_EQ(profiletest::XmlLint(bench.folder, stored), 0) << test.name;
        const auto values = profiletest::PythonActualValues(bench.folder, stored);
        // The count is checked first because at() throws for a missing key; this way a missing
        // parameter shows up as a plain mismatch. 4660 is 0x1234 and 34 is 0x22.
        EXPECT_EQ(values.count("Speed") == 1 ? values.at("Speed") : "", "4660") << test.name;
        EXPECT_EQ(values.count("Gain") == 1 ? values.at("Gain") : "", "34") << test.name;
        EXPECT_EQ(values.count("Scratch"), 0u) << "not saved";
        EXPECT_EQ(values.count("Unlisted"), 0u) << "not in the filter";
        // The description came with "someone", "old.srcf" and an old date, so finding this text
        // shows that the job has put in its own three attributes.
        const std::string header = " fileCreator=\"" + std::string(CProfileParameterExport::GetUserName()) +
                                   "\" fileName=\"" + (test.axis ? "drive.sraf" : "drive.srcf") +
                                   "\" fileCreationDate=\"" + Today() + "\"";
        EXPECT_NE(stored.find(header), std::string::npos) << test.name << "\n" << stored;
        EXPECT_EQ(bench.callback.GetEvents().back(), "finished 1 0") << test.name;
    }
}

// Values that find no element in the stored document make the job fail, but the file is written
// with the rest. Each such value counts as one object error.
TEST(ProfileParameterExport, AConfigurationJobStoresWhatItCanAndFails)
{
    struct SCase
    {
        const char* name;
        bool withFilter;
        const char* description;
        size_t objectErrors;
    };
    // The description of the stored file lacks "Gain", which the dictionary holds.
    const std::string withoutGain = Document({{"PARAM_ProductCode", "0x1018", 2, "UDINT", "Saved", "-"},
                                              {"PARAM_RevisionNumber", "0x1018", 3, "UDINT", "Saved", "-"},
                                              {"Speed", "0x2000", 0, "UINT", "Saved", "-"}});
    // The text pointer borrows from withoutGain, which lives to the end of the test; a null
    // pointer keeps the bench's own description. The 4 errors are the four values of the
    // dictionary: product code, revision number, Speed and Gain.
    const SCase cases[] = {
        {"a value without its element", true, withoutGain.c_str(), 1},
        // Without a selection the file keeps no parameter: none of the values finds its element.
        {"a filter that selects nothing", false, nullptr, 4},
    };
    for (const SCase& test : cases)
    {
        SSorivBench bench;
        CParameterDictionary dictionary;
        ASSERT_TRUE(bench.ReadDictionary(dictionary)) << test.name;
        // The description is exchanged after the dictionary was read, so the dictionary still
        // holds Gain while the stored file has no place for it.
        if (test.description != nullptr)
        {
            bench.provider.text = test.description;
        }
        CSrcfParameterExport job;
        job.SetParameterDevice(&bench.device);
        if (test.withFilter)
        {
            job.SetParameterFilter(ControllerFilter());
        }
        job.SetParameterDictionary(dictionary);
        job.SetFileName(bench.folder.PathOf("drive.srcf"));
        ASSERT_TRUE(bench.Run(job)) << test.name;
        EXPECT_EQ(job.GetProcessState(), kFailed) << test.name;
        EXPECT_TRUE(std::filesystem::exists(bench.folder.PathOf("drive.srcf"))) << test.name << ": still stored";
        EXPECT_EQ(bench.ObjectErrors().size(), test.objectErrors) << test.name;
        CStdStr message;
        EXPECT_EQ(job.GetMessage(1, 0, message), 1) << test.name;
        EXPECT_EQ(message, "Failed exporting parameters") << test.name;
    }
}

// The job's closing text depends on the wording set in the manager whose report handling it uses,
// for success and failure alike.
TEST(ProfileParameterExport, TheClosingMessageFollowsTheManagersWording)
{
    struct SCase
    {
        int wording;
        bool withFilter;
        int success;
        const char* message;
    };
    // Leaving out the filter is the way to a failure here: no value then finds its element, as in
    // the test above.
    const SCase cases[] = {
        {CParameterExportImportManager::kWordingExportImport, true, 1, "Parameters exported"},
        {CParameterExportImportManager::kWordingExportImport, false, 0, "Failed exporting parameters"},
        {CParameterExportImportManager::kWordingUploadDownload, true, 1, "Parameters Uploaded"},
        {CParameterExportImportManager::kWordingUploadDownload, false, 0, "Failed Uploading Parameters"},
    };
    for (const SCase& test : cases)
    {
        SSorivBench bench;
        CParameterDictionary dictionary;
        ASSERT_TRUE(bench.ReadDictionary(dictionary));
        CParameterExportImportManager manager;
        manager.SetWording(test.wording);
        // Set after the dictionary run, so that just the store job reports through the manager,
        // and after the wording was chosen.
        bench.jobReport = manager.GetReportHandling();
        CSrcfParameterExport job;
        job.SetParameterDevice(&bench.device);
        if (test.withFilter)
        {
            job.SetParameterFilter(ControllerFilter());
        }
        job.SetParameterDictionary(dictionary);
        job.SetFileName(bench.folder.PathOf("drive.srcf"));
        ASSERT_TRUE(bench.Run(job)) << test.message;
        CStdStr message;
        EXPECT_EQ(job.GetMessage(1, test.success, message), 1) << test.message;
        EXPECT_EQ(message, test.message);
    }
}

// A job that lacks its device or its description has to end in the failed state by itself, without
// reading an object or creating the file.
TEST(ProfileParameterExport, AJobWithoutItsPreconditionsFailsWithoutTouchingAnything)
{
    struct SCase
    {
        const char* name;
        bool device;
        bool prepare;
    };
    // The second flag is handed to Run; with false the job starts without its description even
    // though it has a device.
    const SCase cases[] = {{"no device", false, false}, {"no description", true, false}};
    for (const SCase& test : cases)
    {
        SSorivBench bench;
        CSrcfParameterExport job;
        if (test.device)
        {
            job.SetParameterDevice(&bench.device);
        }
        job.SetFileName(bench.folder.PathOf("drive.srcf"));
        ASSERT_TRUE(bench.Run(job, test.prepare)) << test.name << ": a job that cannot begin still ends";
        EXPECT_EQ(job.GetProcessState(), kFailed) << test.name;
        EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("drive.srcf"))) << test.name;
        EXPECT_EQ(bench.CountCommands(KmxCommandId::Parameter::kGetObject), 0u) << test.name;
    }
}

// A device of another family or a null pointer is refused with 0, and a refusal leaves the job
// without a device. The second half asks each job for the type name and extension of its file.
TEST(ProfileParameterExport, JobsTakeOnlyTheirFamilysDeviceAndNameTheirFiles)
{
    CPraxParameterDevice other;
    CSorivParameterDevice soriv;
    CSrafParameterExport axis;
    EXPECT_EQ(axis.SetParameterDevice(&other), 0);
    EXPECT_EQ(axis.SetParameterDevice(nullptr), 0);
    // Checked after both refusals and before the accepted device, so neither of them was kept.
    EXPECT_EQ(axis.GetParameterDevice(), nullptr);
    EXPECT_EQ(axis.SetParameterDevice(&soriv), 1);
    // The controller job's class is missing from the tags although the axis job derives from it,
    // so a search for that name does not match axis jobs.
    EXPECT_EQ(axis.GetClassTags(), "-CSrafParameterExport-CParameterExport-") << "names only itself";

    struct SCase
    {
        std::unique_ptr<CParameterExport> job;
        const char* description;
        const char* extension;
    };
    // The extensions come without a dot, and the dictionary job's is empty because it writes no
    // file.
    SCase cases[] = {
        {std::make_unique<CParameterDictionaryParameterExport>(), "SORIV ParameterDictionary", ""},
        {std::make_unique<CSrcfParameterExport>(), "SORIV Controller Configuration", "srcf"},
        {std::make_unique<CSrafParameterExport>(), "SORIV Axis Configuration", "sraf"},
    };
    for (SCase& test : cases)
    {
        CStdStr description;
        CStdStr extension;
        ASSERT_EQ(test.job->GetFileType(description, extension), 1);
        EXPECT_EQ(description, test.description);
        EXPECT_EQ(extension, test.extension);
    }
}
