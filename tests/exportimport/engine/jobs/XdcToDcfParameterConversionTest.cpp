/*
 * Converts an XDC with a main device and two networks behind it and checks the DCFs that appear in
 * the target's folder. TwoNetworks adapts a file from the test data, some tests change its text
 * further, and SConversionBench writes it out and runs the job on it. Source and targets lie in
 * the same folder, so the tests can count its entries to tell what was written. They cover the
 * naming of the files, a network that fails, names that would leave the folder or collide, a
 * source that does not load, and a stop.
 */
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/jobs/XdcToDcfParameterConversion.h"
#include "tests/exportimport/engine/JobBench.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using jobtest::SJobBench;

namespace
{
// Binary mode keeps the line ends as they are. A file that cannot be opened gives an empty text,
// which the first replacement in TwoNetworks then reports.
std::string ReadText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The XDC of a gateway with two networks behind it, the first named "Line", the second unnamed on
// net number 2.
std::string TwoNetworks()
{
    std::string text = ReadText(std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/xdc/two-devices.xdc");
    const auto replace = [&text](const std::string& piece, const std::string& replacement) {
        const size_t position = text.find(piece);
        EXPECT_NE(position, std::string::npos) << piece;
        // EXPECT lets the code go on after a miss, and replace would throw at npos, so the
        // position is tested again.
        if (position != std::string::npos)
        {
            text.replace(position, piece.size(), replacement);
        }
    };
    // In the data both networks have number 1 and the names "Line A" and "Line B". Afterwards they
    // differ in number and just the first has a name, which gives one case for naming by name and
    // one by number.
    replace("networkNumber=\"1\" networkName=\"Line A\"", "networkNumber=\"1\" networkName=\"Line\"");
    replace("networkNumber=\"1\" networkName=\"Line B\"", "networkNumber=\"2\" networkName=\"\"");
    return text;
}

// The device is connected from the start, so a test can show that the conversion does not read
// objects from it even though it could.
struct SConversionBench : SJobBench
{
    SConversionBench() { device.SetCommunication(&wrapper); }

    // Runs the conversion of the XDC text into DCFs beside the target path "dev.dcf".
    bool Convert(CXdcToDcfParameterConversion& job, const std::string& xdc)
    {
        job.SetSourceFileName(folder.WriteFile("source.xdc", xdc));
        job.SetTargetFileName(folder.PathOf("dev.dcf"));
        job.SetParameterDevice(&device);
        // The result tells whether the run went through, not whether the job succeeded: tests of
        // failing jobs also expect true and look at the process state.
        return Run(job);
    }

    CCANopenParameterDevice device;
    CTemporaryFolder folder;
};
} // namespace

TEST(XdcToDcfParameterConversion, EachNetworkGetsADcfNamedAfterIt)
{
    SConversionBench bench;
    CXdcToDcfParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, TwoNetworks()));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);

    EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("dev.dcf"))) << "the target itself is never written";
    struct SFile
    {
        const char* name;
        const char* networkName;
        const char* netNumber;
        const char* object;
        unsigned long value;
    };
    // The name goes between "dev-" and ".dcf". The network without a name gets "Network" and its
    // net number, so number 2 becomes "dev-Network2.dcf", while NetworkName inside that file stays
    // empty.
    const SFile files[] = {
        {"dev-Main.dcf", "Main", "1", "1000", 0x00020192},
        {"dev-Line.dcf", "Line", "1", "2000", 100},
        {"dev-Network2.dcf", "", "2", "2000", 200},
    };
    for (const SFile& file : files)
    {
        const auto dcf = jobstest::ReadDcfWithPython(bench.folder.PathOf(file.name));
        ASSERT_FALSE(dcf.empty()) << file.name;
        EXPECT_EQ(dcf.at("FileInfo").at("FileName"), file.name);
        EXPECT_EQ(dcf.at("DeviceComissioning").at("NetworkName"), file.networkName) << file.name;
        EXPECT_EQ(dcf.at("DeviceComissioning").at("NetNumber"), file.netNumber) << file.name;
        EXPECT_EQ(std::stoul(dcf.at(file.object).at("ParameterValue"), nullptr, 0), file.value) << file.name;
        EXPECT_EQ(dcf.count("ToolInfos"), 1u) << file.name;
    }
    EXPECT_EQ(std::stoul(jobstest::ReadDcfWithPython(bench.folder.PathOf("dev-Network2.dcf")).at("2100sub1").at("ParameterValue"),
                         nullptr, 0),
              77u);
    EXPECT_EQ(bench.callback.GetEvents().back(), "finished 1 0");
    EXPECT_EQ(bench.CountCommands(KmxCommandId::CanOpen::kGetObject), 0u) << "a conversion asks the device nothing";
}

TEST(XdcToDcfParameterConversion, AFailedNetworkDoesNotKeepTheNextFromBeingWritten)
{
    SConversionBench bench;
    std::string xdc = TwoNetworks();
    // The first network's commissioning is gone.
    const size_t begin = xdc.find("<deviceCommissioning nodeID=\"2\"");
    // Has to be fatal, since erase at npos would throw.
    ASSERT_NE(begin, std::string::npos);
    // Removes the whole element: the distance to "/>" plus the two characters of "/>" itself.
    xdc.erase(begin, xdc.find("/>", begin) + 2 - begin);
    CXdcToDcfParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, xdc));
    // One failed network makes the whole job fail, although the DCFs before and after it are
    // written and stay.
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_TRUE(std::filesystem::exists(bench.folder.PathOf("dev-Main.dcf")));
    EXPECT_TRUE(std::filesystem::exists(bench.folder.PathOf("dev-Network2.dcf")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bench.folder.GetFolder()),
                            std::filesystem::directory_iterator()),
              3) << "the source and the two DCFs";
}

TEST(XdcToDcfParameterConversion, NamesFromTheFileStayInTheTargetFolderAndApart)
{
    SConversionBench bench;
    std::string xdc = TwoNetworks();
    // A name that leads out of the folder, and a second network of the main device's name.
    xdc.replace(xdc.find("networkName=\"Line\""), 18, "networkName=\"../../escape\"");
    // The 14 is the length of networkName="", as the 18 above is that of networkName="Line". Both
    // must change with the text they belong to.
    xdc.replace(xdc.find("networkName=\"\""), 14, "networkName=\"Main\"");
    CXdcToDcfParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, xdc));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bench.folder.GetFolder()))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // The four are the source and three DCFs. Two networks called "Main" so got different file
    // names, and the one with the path in its name was written inside the folder.
    EXPECT_EQ(names.size(), 4u) << ::testing::PrintToString(names) << ": no file overwrote another";
    EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("../escape.dcf")));
}

TEST(XdcToDcfParameterConversion, AnXdcThatDoesNotLoadWritesNothing)
{
    SConversionBench bench;
    CXdcToDcfParameterConversion job;
    // The root element is not closed, so the XML cannot be parsed.
    ASSERT_TRUE(bench.Convert(job, "<ISO15745ProfileContainer>"));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_NE(bench.report.GetFileError(), nullptr);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bench.folder.GetFolder()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(XdcToDcfParameterConversion, AStopEndsTheRunBetweenSteps)
{
    SConversionBench bench;
    CXdcToDcfParameterConversion job;
    // The stopper has to know the job before Convert, because Convert runs the job to its end.
    bench.stopper.m_job = &job;
    bench.stopper.m_atText = true;
    ASSERT_TRUE(bench.Convert(job, TwoNetworks()));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateStopped);
    // The events are read from the stopper here, not from bench.callback as in the first test.
    EXPECT_EQ(bench.stopper.GetEvents().back(), "finished 0 1");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bench.folder.GetFolder()),
                            std::filesystem::directory_iterator()),
              1)
        << "only the source";
}
