#include "core/command/KmxCommandIds.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/formats/esi/EsiParameterFile.h"
#include "exportimport/formats/xdc/XdcParameterExport.h"
#include "tests/exportimport/engine/JobBench.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using jobtest::SJobBench;

namespace
{
constexpr int kSucceeded = CParameterProcessBase::kStateSucceeded;
constexpr int kFailed = CParameterProcessBase::kStateFailed;
constexpr int kStopped = CParameterProcessBase::kStateStopped;

std::vector<uint8_t> Bytes32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// An ESI slave with two objects of its first device.
const char* const kEsiSource =
    "<EtherCATInfo><Vendor><Id>#x000000FB</Id><Name>Maker</Name></Vendor><Descriptions><Devices><Device>"
    "<Type ProductCode=\"#x06050001\" RevisionNo=\"#x01200002\">Drive</Type><Profile><Dictionary><DataTypes>"
    "<DataType><Name>UINT</Name><BitSize>16</BitSize></DataType><DataType><Name>UDINT</Name><BitSize>32</BitSize>"
    "</DataType></DataTypes><Objects>"
    "<Object><Index>#x1000</Index><Name>Device Type</Name><Type>UDINT</Type><BitSize>32</BitSize>"
    "<Flags><Access>ro</Access></Flags></Object>"
    "<Object><Index>#x2000</Index><Name>Speed</Name><Type>UINT</Type><BitSize>16</BitSize>"
    "<Flags><Access>rw</Access></Flags></Object>"
    "</Objects></Dictionary></Profile></Device></Devices></Descriptions></EtherCATInfo>";

// The device behind the bench: the objects of the main device and of both further devices (the
// in-memory device answers every route alike), and the routes to them in 0x1F2C.
struct SCANopenBench : SJobBench
{
    SCANopenBench()
    {
        device.SetCommunication(&wrapper);
        model.SetObject(0x1000, 0, Bytes32(0x00020192));
        model.SetObject(0x1018, 0, Bytes32(4));
        model.SetObject(0x1018, 1, Bytes32(0xFB));
        model.SetObject(0x2000, 0, {0x2C, 0x01});
        model.SetObject(0x2001, 0, {'A', 'x', 0});
        model.SetObject(0x2100, 0, Bytes32(2));
        model.SetObject(0x2100, 1, Bytes32(1234));
        model.SetObject(0x1F2C, 1, Bytes32(0x00010200));
        model.SetObject(0x1F2C, 2, Bytes32(0x00020300));
    }

    // A job with a source file of the class loaded with nothing yet.
    template <typename Source>
    void PrepareJob(CXdcParameterExport& job, const std::string& sourceText, const char* kind)
    {
        provider.kind = kind;
        provider.text = sourceText;
        ASSERT_EQ(job.SetParameterFile(new Source()), 1);
        ASSERT_EQ(job.SetParameterDevice(&device), 1);
        job.SetFileName(folder.PathOf("written.xdc"));
    }

    std::string Written() const { return xdctest::ReadFileText(folder.PathOf("written.xdc")); }
    bool Exists() const { return std::filesystem::exists(folder.PathOf("written.xdc")); }

    // The remote network ids the commands carried, in order, each once per run of equal ones.
    std::vector<uint32_t> Routes()
    {
        std::vector<uint32_t> routes;
        for (const SRecordedCommand& command : Commands())
        {
            const auto found = command.settings.find("RemoteNetworkId");
            const uint32_t route = found != command.settings.end() ? found->second : 0;
            if (routes.empty() || routes.back() != route)
            {
                routes.push_back(route);
            }
        }
        return routes;
    }

    // The network the wrapper's commands go to now.
    int RemoteNetwork()
    {
        int network = -1;
        wrapper.GetRemoteNetworkId(network);
        return network;
    }

    CCANopenParameterDevice device;
    CTemporaryFolder folder;
};

// How many objects "index.sub" of the listing hold the number (written in any of its forms).
long CountValue(const std::vector<std::string>& values, const std::string& object, unsigned long number)
{
    return std::count_if(values.begin(), values.end(), [&](const std::string& line) {
        const size_t equals = line.find('=');
        return line.substr(0, equals) == object && equals + 1 < line.size() &&
               std::strtoul(line.c_str() + equals + 1, nullptr, 0) == number;
    });
}
} // namespace

TEST(XdcParameterExport, AnEsiSourceFillsTheSkeletonWithTheMainDevicesValues)
{
    SCANopenBench bench;
    CXdcParameterExport job;
    bench.PrepareJob<CEsiParameterFile>(job, kEsiSource, "xml");
    bench.factory.SetFileAuthor("Author");
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kSucceeded) << xdctest::ReportTexts(bench.report).size();

    const std::string written = bench.Written();
    EXPECT_TRUE(xdctest::IsWellFormed(written));
    const auto values = xdctest::PythonObjectValues(written);
    EXPECT_EQ(CountValue(values, "1000.0", 0x00020192), 1) << ::testing::PrintToString(values);
    EXPECT_EQ(CountValue(values, "2000.0", 300), 1) << ::testing::PrintToString(values);
    // The skeleton took the ESI's identity and the file info of this export.
    EXPECT_NE(written.find("fileName=\"written.xdc\""), std::string::npos) << written;
    EXPECT_NE(written.find("fileCreator=\"Author\""), std::string::npos);
    EXPECT_NE(written.find(">Drive</productName>"), std::string::npos);
    // The ESI lists no further device: no command left the main device, which was asked for its
    // two objects and for the bit rate and serial number of the commissioning.
    EXPECT_EQ(bench.Routes(), std::vector<uint32_t>{0});
    std::vector<uint32_t> read;
    for (const SRecordedCommand& command : bench.Commands())
    {
        if (IsReadCommand(command.id))
        {
            read.push_back(uint32_t{command.index} << 8 | command.subIndex);
        }
    }
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<uint32_t>{0x100000, 0x101804, 0x200000, 0x200A00}));
    CStdStr name = "unchanged";
    EXPECT_EQ(job.GetCurrentNetworkName(name), 1);
    EXPECT_EQ(name, "") << "no network between runs";
    EXPECT_EQ(bench.callback.GetEvents().back(), "finished 1 0");
}

TEST(XdcParameterExport, AnEsiArrayOfTheEtgFormIsUploadedWithEveryElement)
{
    // 0x1C12 as an ETG.2000 array: the count and the two elements of its array type.
    const std::string source = xdctest::Replaced(
        kEsiSource, "</DataTypes>",
        "<DataType><Name>USINT</Name><BitSize>8</BitSize></DataType><DataType><Name>DT1C12ARR</Name><BaseType>UINT"
        "</BaseType><BitSize>32</BitSize><ArrayInfo><LBound>1</LBound><Elements>2</Elements></ArrayInfo></DataType>"
        "<DataType><Name>DT1C12</Name><BitSize>48</BitSize><SubItem><SubIdx>0</SubIdx><Name>SubIndex 000</Name><Type>"
        "USINT</Type><BitSize>8</BitSize><BitOffs>0</BitOffs><Flags><Access>rw</Access></Flags></SubItem><SubItem>"
        "<Name>Elements</Name><Type>DT1C12ARR</Type><BitSize>32</BitSize><BitOffs>16</BitOffs><Flags><Access>rw"
        "</Access></Flags></SubItem></DataType></DataTypes>");
    const std::string withArray =
        xdctest::Replaced(source, "</Objects>",
                 "<Object><Index>#x1c12</Index><Name>RxPDO assign</Name><Type>DT1C12</Type><BitSize>48</BitSize>"
                 "</Object></Objects>");
    SCANopenBench bench;
    bench.model.SetObject(0x1C12, 0, {2});
    bench.model.SetObject(0x1C12, 1, {0x00, 0x16});
    bench.model.SetObject(0x1C12, 2, {0x01, 0x16});
    CXdcParameterExport job;
    bench.PrepareJob<CEsiParameterFile>(job, withArray, "xml");
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kSucceeded) << ::testing::PrintToString(xdctest::ReportTexts(bench.report));
    const auto values = xdctest::PythonObjectValues(bench.Written());
    EXPECT_EQ(CountValue(values, "1C12.0", 2), 1) << ::testing::PrintToString(values);
    EXPECT_EQ(CountValue(values, "1C12.1", 0x1600), 1) << ::testing::PrintToString(values);
    EXPECT_EQ(CountValue(values, "1C12.2", 0x1601), 1) << ::testing::PrintToString(values);
}

TEST(XdcParameterExport, AnXdcSourceExportsEachFurtherDeviceUnderItsNetwork)
{
    SCANopenBench bench;
    // Device B's gains cannot be read: its object error goes to its own network.
    bench.model.LimitReads(0x2100, 1, 0);
    CXdcParameterExport job;
    bench.PrepareJob<CXdcParameterFile>(job, xdctest::Fixture("two-devices.xdc"), "xml");
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kFailed) << "a failed read fails the job";
    ASSERT_TRUE(bench.Exists()) << "and the file is still stored";

    // Three device exports: the main device, then the two further devices through their routes,
    // and the route cleared at the end.
    EXPECT_EQ(bench.Routes(), (std::vector<uint32_t>{0, 1, 0, 2}));
    EXPECT_EQ(bench.RemoteNetwork(), 0);
    const std::string written = bench.Written();
    EXPECT_TRUE(xdctest::IsWellFormed(written));
    const auto values = xdctest::PythonObjectValues(written);
    EXPECT_EQ(CountValue(values, "1000.0", 0x00020192), 1) << ::testing::PrintToString(values);
    EXPECT_EQ(CountValue(values, "2000.0", 300), 2) << "both further devices' speeds";
    EXPECT_EQ(CountValue(values, "2100.1", 77), 1) << "the unread value keeps the source's";
    // The source document was stored, not a skeleton: its texts are there, and each device's
    // commissioning names the network it was reached on.
    EXPECT_NE(written.find("<productName>Gateway</productName>"), std::string::npos);
    EXPECT_NE(written.find("name=\"Gains B\""), std::string::npos);
    for (const char* network : {"Network 0", "Network 1", "Network 2"})
    {
        EXPECT_NE(written.find("networkName=\"" + std::string(network) + "\""), std::string::npos) << network;
    }

    const auto errors = bench.ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->index, 0x2100);
    EXPECT_EQ(errors[0]->kind, 2);
    bool underDeviceB = false;
    for (const auto& network : bench.report.GetNetworks())
    {
        underDeviceB = underDeviceB || (network->GetName() == "Network 2" && network->GetObjectErrors().size() == 1);
    }
    EXPECT_TRUE(underDeviceB) << "the error lies in the section of the further device's network";
}

TEST(XdcParameterExport, AFailedRouteOrStopStoresNothingAndClearsTheRoute)
{
    struct SCase
    {
        const char* name;
        bool withoutSecondRoute;
        bool stop;
        int state;
    };
    const SCase cases[] = {
        {"no route to the second further device", true, false, kFailed},
        {"stopped during the main device", false, true, kStopped},
    };
    for (const SCase& test : cases)
    {
        SCANopenBench bench;
        if (test.withoutSecondRoute)
        {
            bench.model.LimitReads(0x1F2C, 2, 0);
        }
        CXdcParameterExport job;
        bench.PrepareJob<CXdcParameterFile>(job, xdctest::Fixture("two-devices.xdc"), "xml");
        bench.stopper.m_job = test.stop ? &job : nullptr;
        ASSERT_TRUE(bench.Run(job)) << test.name;
        EXPECT_EQ(job.GetProcessState(), test.state) << test.name;
        EXPECT_FALSE(bench.Exists()) << test.name;
        const auto routes = bench.Routes();
        EXPECT_EQ(std::count(routes.begin(), routes.end(), 2u), 0) << test.name << ": never reached device B";
        EXPECT_EQ(bench.RemoteNetwork(), 0) << test.name << ": the route is cleared";
    }
}

TEST(XdcParameterExport, ASourceThatDoesNotLoadFailsBeforeTheDeviceIsAsked)
{
    SCANopenBench bench;
    CXdcParameterExport job;
    bench.PrepareJob<CXdcParameterFile>(job, "<not xml", "xml");
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kFailed);
    EXPECT_FALSE(bench.Exists());
    EXPECT_EQ(bench.CountCommands(KmxCommandId::CanOpen::kGetObject), 0u);
    ASSERT_NE(bench.report.GetFileError(), nullptr);

    // Without a source the job ends failed at once.
    CXdcParameterExport bare;
    bare.SetParameterDevice(&bench.device);
    bare.SetFileName(bench.folder.PathOf("written.xdc"));
    ASSERT_TRUE(bench.Run(bare));
    EXPECT_EQ(bare.GetProcessState(), kFailed);
}

TEST(XdcParameterExport, TheStoredXdcSourceReportsItsOwnErrors)
{
    // The stored object is the source; a target it cannot create is its file error.
    SCANopenBench bench;
    CXdcParameterExport job;
    bench.PrepareJob<CXdcParameterFile>(job, xdctest::Fixture("two-devices.xdc"), "xml");
    job.SetFileName(bench.folder.PathOf("missing-folder/written.xdc"));
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kFailed);
    ASSERT_NE(bench.report.GetFileError(), nullptr);
    EXPECT_EQ(bench.report.GetFileError()->GetDescription(), "Failed Creating File");

    // A second run of the same job works from the source again.
    job.SetFileName(bench.folder.PathOf("written.xdc"));
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), kSucceeded);
    EXPECT_TRUE(bench.Exists());
}
