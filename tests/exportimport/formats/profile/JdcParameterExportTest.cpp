/*
 * Runs the export job against the bench's object model and checks the stored file, the final
 * state, the recorded errors and the callback events. A description document goes into the
 * provider, the job reads the persistent objects through the device, and a successful run writes
 * the result into a temporary folder. One test covers success, with a value cut to its limit; the
 * other three cover failures, after which no file may exist.
 */
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/formats/profile/JdcParameterExport.h"
#include "tests/exportimport/engine/JobBench.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using jobtest::SJobBench;
using profiletest::Document;
using profiletest::SParameter;

namespace
{
const char* const kPersistent = " persistent=\"true\"";
const char* const kUpToHundred = "<allowedValues><range><minValue><value>0</value></minValue><maxValue><value>100"
                                 "</value></maxValue></range></allowedValues>";

// A Prax description: two persistent parameters (the first limited to 100) and a volatile one.
std::vector<SParameter> Parameters()
{
    return {{"Limit", "0x2000", 0, "UINT", "Saved", "-", kUpToHundred, kPersistent},
            {"Mode", "0x2001", 0, "UINT", "Saved", "-", "", kPersistent},
            {"Scratch", "0x2002", 0, "UINT", "Volatile", "-"}};
}

// Each test declares its job after the bench, so the job is destroyed first and its pointer to the
// bench's device stays valid for its whole life.
struct SPraxBench : SJobBench
{
    SPraxBench()
    {
        // The wrapper comes from the base, which is built before this body runs and destroyed
        // after the device, so the pointer cannot dangle.
        device.SetCommunication(&wrapper);
        // Values are given low byte first: {150, 0} is 150, above the limit of 100 in the
        // description, and {7, 0} is 7.
        model.SetObject(0x2000, 0, {150, 0});
        model.SetObject(0x2001, 0, {7, 0});
        model.SetObject(0x2002, 0, {9, 0});
    }

    // Returns what Run reports, which is not the job's outcome: failing jobs give true here too,
    // so a test must check GetProcessState as well. The description has to be in the provider
    // before Run starts.
    bool Export(CJdcParameterExport& job, const std::vector<SParameter>& parameters)
    {
        provider.text = Document(parameters);
        job.SetParameterDevice(&device);
        job.SetFileName(folder.PathOf("drive.jdc"));
        return Run(job);
    }

    CPraxParameterDevice device;
    CTemporaryFolder folder;
};
} // namespace

TEST(JdcParameterExport, ThePersistentValuesAreReadKeptInTheirLimitsAndStored)
{
    SPraxBench bench;
    CJdcParameterExport job;
    ASSERT_TRUE(bench.Export(job, Parameters()));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    EXPECT_EQ(bench.CountCommands(KmxCommandId::Parameter::kGetObject), 2u) << "only the persistent ones";

    const std::string stored = bench.folder.ReadFile("drive.jdc");
    EXPECT_EQ(profiletest::XmlLint(bench.folder, stored), 0);
    const auto values = profiletest::PythonActualValues(bench.folder, stored);
    // The count guards at(), which throws for a missing key; an absent parameter then shows as an
    // ordinary mismatch.
    EXPECT_EQ(values.count("Limit") == 1 ? values.at("Limit") : "", "100") << "150 lies above the maximum";
    EXPECT_EQ(values.count("Mode") == 1 ? values.at("Mode") : "", "7");
    EXPECT_EQ(values.count("Scratch"), 0u);
    EXPECT_NE(stored.find("fileName=\"drive.jdc\""), std::string::npos);
    // The thread's hooks tell the start and the end, the end with the final state.
    const auto events = bench.callback.GetEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "started");
    // The first number follows the outcome: 1 after this success, 0 in the failing tests below.
    EXPECT_EQ(events.back(), "finished 1 0");
}

TEST(JdcParameterExport, AValueWithoutItsElementFailsTheJobAndNothingIsStored)
{
    // "Saved" makes the entry persistent in the description, but without the persistent attribute
    // the file does not keep its element.
    std::vector<SParameter> parameters = Parameters();
    parameters.push_back({"Backed", "0x2003", 0, "UINT", "Saved", "-"});
    SPraxBench bench;
    bench.model.SetObject(0x2003, 0, {3, 0});
    CJdcParameterExport job;
    ASSERT_TRUE(bench.Export(job, parameters));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("drive.jdc")));
    const auto errors = bench.ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->index, 0x2003);
    // Kind 3 reports the missing element, as opposed to kind 2 for the failed read in the next
    // test.
    EXPECT_EQ(errors[0]->kind, 3);
    EXPECT_EQ(bench.callback.GetEvents().back(), "finished 0 0");
}

TEST(JdcParameterExport, AFailedReadStoresNothing)
{
    SPraxBench bench;
    // Makes the read of Mode fail while Limit stays readable, so the test shows that one failed
    // value is enough to prevent the file.
    bench.model.LimitReads(0x2001, 0, 0);
    CJdcParameterExport job;
    ASSERT_TRUE(bench.Export(job, Parameters()));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("drive.jdc")));
    const auto errors = bench.ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 2);
    EXPECT_EQ(errors[0]->index, 0x2001);
}

TEST(JdcParameterExport, AFileNameThatXmlCannotCarryFailsTheJobWithItsCodeAndStoresNothing)
{
    // The header records the file's name; a control character in it would make the file unreadable.
    SPraxBench bench;
    // Set up by hand because Export always uses the name drive.jdc.
    CJdcParameterExport job;
    bench.provider.text = Document(Parameters());
    job.SetParameterDevice(&bench.device);
    // The hex escape ends before the v, which is no hex digit, so the name holds the single byte
    // 0x01.
    const std::string path = bench.folder.PathOf("dri\x01ve.jdc");
    job.SetFileName(path);
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_FALSE(std::filesystem::exists(path));
    const CParameterExportImportFileError* error = bench.report.GetFileError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetKind(), CParameterFile::kFileErrorStoring);
    EXPECT_EQ(error->GetErrorCode(), ErrorCode::kFailedSavingData);
    // Byte positions count from 0: d, r and i take 0 to 2, which puts the control character at
    // byte 3.
    EXPECT_EQ(error->GetDescription(), "the value of attribute \"fileName\" of element \"ProfileBody\" holds the "
                                       "control character 0x01 at byte 3, which XML cannot carry");
    EXPECT_EQ(bench.callback.GetEvents().back(), "finished 0 0");
}
