// KMX2_ParameterUpload and KMX2_ParameterDownload end to end on the simulated Brel and Prax2 over
// "ZELTO SERIAL V2": a C host uploads with the device description of a package and downloads the
// file back, python3's configparser reads what was written, and the simulator keeps what was
// stored in its state file over a restart. The download's command order is checked in-process,
// with the manager the exports use on a model that records every KMX command. The failures a
// host sees leave nothing behind: no object written, no file at the target, the old file whole;
// each answers with the code of its cause. A PDO mapping is replaced only whole.
#include "api/CommunicationModel.h"
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "core/command/KmxCommandIds.h"
#include "core/platform/ModuleVersion.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/TarvexParameterExportImportManager.h"
#include "firmware/DeviceApplicationAdjustment.h"
#include "tests/api/SimulatedBrel.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/StandardOutputLogSettings.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::string ReadWhole(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The application key of the C host, under which its log reads its settings: its name and its
// file's version.
CStdStr HostKey()
{
    CStdStr name = CStdStr("ParameterExportsHost ") + GetModuleFileVersion(PARAMETER_EXPORTS_HOST);
    name.Trim();
    return CStdStr("Software\\Zelto\\") + name;
}

constexpr const char* kAuthor = "Line builder";
constexpr const char* kDescription = "Axis 1 of the packing line";

struct SHostRun
{
    int exitCode = -1;
    std::string output;
};

uint64_t Number(const std::vector<uint8_t>& bytes)
{
    uint64_t value = 0;
    for (size_t i = bytes.size(); i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

bool FileExists(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0;
}

// The value of a DCF's object as a number: ParameterValue where the file has one.
uint64_t DcfValue(const jobstest::SIniSections& sections, const std::string& section)
{
    const auto found = sections.find(section);
    if (found == sections.end() || found->second.count("ParameterValue") == 0)
    {
        ADD_FAILURE() << "no ParameterValue in [" << section << "]";
        return ~uint64_t{0};
    }
    return std::stoull(found->second.at("ParameterValue"), nullptr, 0);
}

class ParameterExportsOnSimulatorTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The hosts log to their standard output, which a failed test prints.
        ASSERT_TRUE(WriteStandardOutputLogSettings("Parameter", "+Info, +Error, +Warning", HostKey()));
        // The device description of the family's own package.
        m_package = m_packages.Build(PackageFixture::FamilyFixture(GetParam()).fixture);
        m_state = m_packages.PathOf("device.state");
    }

    void TearDown() override { Stop(); }

    // The Brel model with the PDO, its saved parameters in the state file; the options added.
    void Start(std::vector<std::string> options = {})
    {
        m_simulator = std::make_unique<CSimulatedBrel>();
        options.insert(options.begin(), "--state:" + m_state);
        ASSERT_TRUE(m_simulator->Start("\\Device\\BrelSimulator", options)) << m_simulator->Process().GetErrorOutput();
        m_port = m_simulator->Port();
    }

    void Stop()
    {
        KMX2_CloseAllDevices(nullptr);
        m_simulator.reset();
    }

    HANDLE Open() { return OpenExportedDevice(GetParam(), "ZELTO SERIAL V2", "RS232", m_port); }

    void Write(HANDLE handle, uint16_t index, uint8_t subIndex, uint64_t value, DWORD size)
    {
        std::vector<uint8_t> bytes(size);
        for (DWORD i = 0; i < size; ++i)
        {
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        }
        DWORD written = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_SetObject(handle, index, subIndex, bytes.data(), size, &written, &code))
            << std::hex << index << "." << int{subIndex} << ": 0x" << code;
    }

    uint64_t Read(HANDLE handle, uint16_t index, uint8_t subIndex, DWORD size)
    {
        std::vector<uint8_t> bytes(size, 0);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(handle, index, subIndex, bytes.data(), size, &read, &code))
            << std::hex << index << "." << int{subIndex} << ": 0x" << code;
        bytes.resize(read);
        return Number(bytes);
    }

    // The C host on the device and port with the arguments after them, and the node id it sets when
    // the test gives one.
    SHostRun RunHost(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {PARAMETER_EXPORTS_HOST, GetParam(), m_port};
        command.insert(command.end(), arguments.begin(), arguments.end());
        if (!m_hostNodeId.empty())
        {
            command.push_back(m_hostNodeId);
        }
        SHostRun run;
        run.exitCode = RunTool(command, m_packages.PathOf("host.out"), m_packages.PathOf("host.err"),
                               std::chrono::seconds(120));
        run.output = m_packages.ReadFile("host.out") + m_packages.ReadFile("host.err");
        return run;
    }

    SHostRun Upload(const std::string& target, const std::string& dialog = "0", const std::string& messages = "0")
    {
        return RunHost({"upload", m_package, target, kAuthor, kDescription, dialog, messages});
    }

    SHostRun Download(const std::string& file, const std::string& dialog = "0", const std::string& messages = "0")
    {
        return RunHost({"download", file, dialog, messages});
    }

    CTemporarySettingsRoot m_root;
    PackageFixture::CPackageFolder m_packages;
    std::string m_package;
    std::string m_state;
    std::unique_ptr<CSimulatedBrel> m_simulator;
    std::string m_port;
    std::string m_hostNodeId;
};

// The values a download changes: the file's text for each, and the value the device then holds.
struct SChange
{
    const char* section;
    const char* text;
    uint16_t index;
    uint8_t subIndex;
    DWORD size;
    uint64_t value;
};
const SChange kChanges[] = {
    {"2200sub1", "0x33", 0x2200, 1, 1, 0x33},
    {"2200sub2", "0xBEEF", 0x2200, 2, 2, 0xBEEF},
    {"2200sub3", "0x12345678", 0x2200, 3, 4, 0x12345678},
    {"6081", "2500", 0x6081, 0, 4, 2500},
    {"3142sub2", "5", 0x3142, 2, 1, 5},
    {"3142sub4", "6", 0x3142, 4, 1, 6},
    {"6060", "3", 0x6060, 0, 1, 3},
    {"1600sub1", "0x60810020", 0x1600, 1, 4, 0x60810020},
};

// The DCF with the ParameterValue of each changed section replaced.
std::string ChangeValues(std::string dcf)
{
    for (const SChange& change : kChanges)
    {
        const std::string header = std::string("[") + change.section + "]";
        const size_t section = dcf.find(header);
        EXPECT_NE(section, std::string::npos) << header;
        if (section == std::string::npos)
        {
            continue;
        }
        const size_t end = std::min(dcf.find("\r\n[", section + 1), dcf.size());
        const size_t key = dcf.find("ParameterValue=", section);
        EXPECT_LT(key, end) << header;
        if (key >= end)
        {
            continue;
        }
        const size_t valueStart = key + std::string("ParameterValue=").size();
        const size_t valueEnd = dcf.find("\r\n", valueStart);
        dcf.replace(valueStart, valueEnd - valueStart, change.text);
    }
    return dcf;
}

// The DCF with the ParameterValue of the section set to the text, or removed for null.
std::string EditValue(std::string dcf, const std::string& section, const char* text)
{
    const size_t start = dcf.find("[" + section + "]");
    EXPECT_NE(start, std::string::npos) << section;
    if (start == std::string::npos)
    {
        return dcf;
    }
    const size_t end = std::min(dcf.find("\r\n[", start + 1), dcf.size());
    const size_t key = dcf.find("ParameterValue=", start);
    EXPECT_LT(key, end) << section;
    if (key >= end)
    {
        return dcf;
    }
    const size_t lineEnd = dcf.find("\r\n", key);
    if (text == nullptr)
    {
        dcf.erase(key, lineEnd + 2 - key);
    }
    else
    {
        const size_t valueStart = key + std::string("ParameterValue=").size();
        dcf.replace(valueStart, lineEnd - valueStart, text);
    }
    return dcf;
}

// The texts the scripted host recorded, with the escapes of its JSON lines undone.
std::string Unescaped(const std::string& record)
{
    std::string text;
    for (size_t i = 0; i < record.size(); ++i)
    {
        if (record[i] != '\\' || i + 1 == record.size())
        {
            text += record[i];
            continue;
        }
        const char next = record[++i];
        text += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return text;
}

// The DCF without the section of the name.
std::string WithoutSection(std::string dcf, const std::string& name)
{
    const size_t start = dcf.find("[" + name + "]\r\n");
    EXPECT_NE(start, std::string::npos) << name;
    if (start != std::string::npos)
    {
        const size_t next = dcf.find("\r\n[", start);
        dcf.erase(start, next == std::string::npos ? std::string::npos : next + 2 - start);
    }
    return dcf;
}

// The DCF with an object's section and those of its sub-indices replaced by the text.
std::string WithObject(std::string dcf, const std::string& index, unsigned subIndices, const std::string& text)
{
    dcf = WithoutSection(dcf, index);
    for (unsigned sub = 0; sub <= subIndices; ++sub)
    {
        dcf = WithoutSection(dcf, index + "sub" + std::to_string(sub));
    }
    return dcf + text;
}
} // namespace

TEST_P(ParameterExportsOnSimulatorTest, TheUploadWritesTheDevicesValuesWithTheTextsAndTheCommissioning)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    Write(handle, 0x2200, 1, 0x5A, 1);
    Write(handle, 0x2200, 2, 0x1234, 2);
    Write(handle, 0x2200, 3, 0xCAFEF00D, 4);
    Write(handle, 0x6081, 0, 1500, 4);
    Write(handle, 0x3142, 2, 7, 1);
    // The route's node id setting; a serial route without one gives 0.
    uint8_t nodeId = 0;
    GetTarvexApp().GetExistingCommunicationModel()->GetManager()->GetLayerParameter(
        3, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)), "NodeId", &nodeId, sizeof(nodeId), nullptr);
    KMX2_CloseAllDevices(nullptr);

    const std::string target = m_packages.PathOf("axis.dcf");
    const SHostRun run = Upload(target);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result 1 0xABCD"), std::string::npos) << run.output;

    const jobstest::SIniSections dcf = jobstest::ReadDcfWithPython(target);
    ASSERT_FALSE(dcf.empty());
    EXPECT_EQ(dcf.at("FileInfo").at("Description"), kDescription);
    EXPECT_EQ(dcf.at("FileInfo").at("CreatedBy"), kAuthor);
    EXPECT_EQ(dcf.at("FileInfo").at("ModifiedBy"), kAuthor);
    char name[128];
    char version[64];
    ASSERT_TRUE(KMX2_GetDriverInfo(name, sizeof(name), version, sizeof(version), nullptr));
    ASSERT_EQ(dcf.count("ToolInfos"), 1u);
    EXPECT_NE(dcf.at("ToolInfos").at("ToolVersion").find(version), std::string::npos)
        << dcf.at("ToolInfos").at("ToolVersion") << " / " << version;
    ASSERT_EQ(dcf.count("DeviceComissioning"), 1u);
    EXPECT_EQ(std::stoull(dcf.at("DeviceComissioning").at("NodeID"), nullptr, 0), nodeId);
    EXPECT_EQ(dcf.at("DeviceComissioning").at("Baudrate"), "500");

    // Every value as the device holds it.
    const struct
    {
        const char* section;
        uint64_t value;
    } values[] = {{"2200sub1", 0x5A},       {"2200sub2", 0x1234}, {"2200sub3", 0xCAFEF00D},
                  {"6081", 1500},           {"3142sub2", 7},      {"3142sub1", 255},
                  {"3001sub1", 5000},       {"6083", 10000},      {"1600sub1", 0x60400010},
                  {"1600sub2", 0x60600008}, {"1400sub2", 255},    {"605A", 2}};
    for (const auto& value : values)
    {
        EXPECT_EQ(DcfValue(dcf, value.section), value.value) << value.section;
    }
}

TEST_P(ParameterExportsOnSimulatorTest, TheDownloadOfTheChangedFileHoldsOverARestart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string uploaded = m_packages.PathOf("axis.dcf");
    ASSERT_EQ(Upload(uploaded).exitCode, 0);
    const std::string changed = m_packages.WriteFile("changed.dcf", ChangeValues(ReadWhole(uploaded)));

    const SHostRun run = Download(changed);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result 1 0xABCD"), std::string::npos) << run.output;

    // The simulator starts again on its state file: the stored values are in force.
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    for (const SChange& change : kChanges)
    {
        EXPECT_EQ(Read(handle, change.index, change.subIndex, change.size), change.value) << change.section;
    }
}

// The manager and its job as KMX2_ParameterDownload runs them, on the open handle's model inside
// the recorder: the PDO is written disabled and counted last, the input functions get 255 before
// any file value, 0x6060 is the last write; then Store, 333 ms, ResetDevice and ClearDeviceErrors,
// and no GotoSafeState.
TEST_P(ParameterExportsOnSimulatorTest, TheDownloadWritesInTheFamilysOrderAndStoresAndResets)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string uploaded = m_packages.PathOf("axis.dcf");
    ASSERT_EQ(Upload(uploaded).exitCode, 0);
    const std::string changed = m_packages.WriteFile("changed.dcf", ChangeValues(ReadWhole(uploaded)));

    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    const auto model = GetTarvexApp().GetExistingCommunicationModel();
    ASSERT_NE(model, nullptr);
    CRecordingCommunicationModel recorder(*model);
    CTarvexApplicationAdjustment adjustment;
    CTarvexParameterExportImportManager manager;
    manager.GetCommunicationWrapper()->SetCommunicationModel(&recorder);
    manager.GetCommunicationWrapper()->SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
    manager.GetCommunicationWrapper()->SetBaseLayerParameterStack(CLayerParameterStack());
    manager.GetFactory()->SetApplicationAdjustment(&adjustment);
    ASSERT_TRUE(manager.SetDeviceFamily(GetParam(), ""));
    manager.RunImport(changed.c_str(), 0, 0);
    int success = 0;
    uint32_t code = 0;
    ASSERT_TRUE(manager.GetFactory()->GetProcessResult(&success, &code));
    ASSERT_TRUE(success) << std::hex << code;

    const std::vector<SRecordedCommand> commands = recorder.TakeCommands();
    std::vector<const SRecordedCommand*> writes;
    for (const SRecordedCommand& command : commands)
    {
        if (IsWriteCommand(command.id))
        {
            writes.push_back(&command);
        }
    }
    ASSERT_FALSE(writes.empty());
    const auto writeValue = [](const SRecordedCommand* write) { return Number(write->data); };
    // The PDO: disabled, mapping count 0, the entries, the count, then enabled again.
    std::vector<std::pair<int, uint64_t>> pdo;
    for (const SRecordedCommand* write : writes)
    {
        if (write->index == 0x1600 || write->index == 0x1400)
        {
            pdo.emplace_back((write->index << 8) | write->subIndex, writeValue(write));
        }
    }
    const auto position = [&](int object, uint64_t value) {
        return std::find(pdo.begin(), pdo.end(), std::make_pair(object, value)) - pdo.begin();
    };
    const auto size = static_cast<ptrdiff_t>(pdo.size());
    EXPECT_LT(position(0x160000, 0), position(0x160001, 0x60810020)) << ::testing::PrintToString(pdo);
    EXPECT_LT(position(0x160001, 0x60810020), position(0x160000, 2)) << ::testing::PrintToString(pdo);
    EXPECT_LT(position(0x160000, 2), size) << ::testing::PrintToString(pdo);

    // The input functions: the inputs whose function the file changes (2 and 4) get 255 before
    // the first function other than 255 is written.
    std::vector<int> placeholders;
    size_t firstValue = writes.size();
    for (size_t i = 0; i < writes.size() && firstValue == writes.size(); ++i)
    {
        if (writes[i]->index == 0x3142 && writes[i]->subIndex != 0)
        {
            if (writeValue(writes[i]) == 255)
            {
                placeholders.push_back(writes[i]->subIndex);
            }
            else
            {
                firstValue = i;
            }
        }
    }
    EXPECT_LT(firstValue, writes.size());
    for (const int input : {2, 4})
    {
        EXPECT_NE(std::find(placeholders.begin(), placeholders.end(), input), placeholders.end())
            << input << " in " << ::testing::PrintToString(placeholders);
    }
    EXPECT_EQ(writes.back()->index, 0x6060);
    EXPECT_EQ(writeValue(writes.back()), 3u);

    // After the writes: Store, at least 333 ms, ResetDevice, ClearDeviceErrors; no GotoSafeState.
    const auto find = [&](uint32_t id) {
        return std::find_if(commands.begin(), commands.end(), [id](const SRecordedCommand& c) { return c.id == id; });
    };
    const auto store = find(KmxCommandId::Parameter::kStore);
    const auto reset = find(KmxCommandId::ErrorHandling::kResetDevice);
    const auto clear = find(KmxCommandId::ErrorHandling::kClearDeviceErrors);
    ASSERT_NE(store, commands.end());
    ASSERT_NE(reset, commands.end());
    ASSERT_NE(clear, commands.end());
    EXPECT_LT(store, reset);
    EXPECT_LT(reset, clear);
    EXPECT_GE(reset->startMilliseconds - store->endMilliseconds, 333u);
    EXPECT_EQ(find(KmxCommandId::ErrorHandling::kGotoSafeState), commands.end());
}

// A DCF cut in the middle of a section: FALSE with 0x1000000C, and the device gets no object and
// no Store (its state file stays as it was).
TEST_P(ParameterExportsOnSimulatorTest, ATruncatedFileWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string uploaded = m_packages.PathOf("axis.dcf");
    ASSERT_EQ(Upload(uploaded).exitCode, 0);
    const std::string whole = ChangeValues(ReadWhole(uploaded));
    const std::string truncated = m_packages.WriteFile("cut.dcf", whole.substr(0, whole.find("[2200sub2]") + 5));
    const std::string stateBefore = ReadWhole(m_state);

    const SHostRun run = Download(truncated);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("result 0 0x1000000C"), std::string::npos) << run.output;
    EXPECT_EQ(ReadWhole(m_state), stateBefore);
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Read(handle, 0x2200, 1, 1), 0u);
    EXPECT_EQ(Read(handle, 0x6081, 0, 4), 0u);
}

// An existing target, messages shown, the user answers No: FALSE with 0x10000030 and the old file
// whole.
TEST_P(ParameterExportsOnSimulatorTest, NoToOverwritingKeepsTheExistingFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string target = m_packages.WriteFile("axis.dcf", "[FileInfo]\r\nDescription=Kept\r\n");
    const std::string script = m_packages.WriteFile("no.script", "message 7\n");
    CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
    CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", script);
    CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf("no.record"));

    const SHostRun run = Upload(target, "0", "1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("result 0 0x10000030"), std::string::npos) << run.output;
    EXPECT_EQ(ReadWhole(target), "[FileInfo]\r\nDescription=Kept\r\n");
    const std::string record = m_packages.ReadFile("no.record");
    EXPECT_NE(record.find("The existing parameter file will be overwritten."), std::string::npos) << record;
}

// The simulator killed while the upload reads: FALSE with the communication's code and no file at
// the target. The kill comes once the progress dialog, which the scripted host records, shows the
// reading under way, however long the host took to get there.
TEST_P(ParameterExportsOnSimulatorTest, TheDeviceGoneMidUploadLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--latency:40"}));
    const std::string target = m_packages.PathOf("axis.dcf");
    const std::string recordPath = m_packages.PathOf("gone.record");
    // A position above 0 in the record.
    const auto underWay = [this] {
        const std::string record = m_packages.ReadFile("gone.record");
        for (size_t at = record.find("\"position\":"); at != std::string::npos; at = record.find("\"position\":", at + 1))
        {
            const char digit = at + 11 < record.size() ? record[at + 11] : '0';
            if (digit >= '1' && digit <= '9')
            {
                return true;
            }
        }
        return false;
    };
    std::atomic<bool> uploadEnded{false};
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!uploadEnded && std::chrono::steady_clock::now() < deadline && !underWay())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        int exitCode = 0;
        m_simulator->Process().Stop(SIGKILL, 5000, exitCode);
    });
    CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
    CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", m_packages.WriteFile("gone.script", "dialog 9220\nwait\n"));
    CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", recordPath);
    const SHostRun run = Upload(target, "1", "0");
    uploadEnded = true;
    killer.join();
    EXPECT_TRUE(underWay()) << m_packages.ReadFile("gone.record");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("result 0 0xABCD"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("result 0 0x0\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("result 0 0x10000030"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(target));
    m_simulator.reset();
}

// A failed job with messages shown: the report in its plain-text form, naming the file, is shown
// by the UI host (the scripted host records it); headless it goes to the log.
TEST_P(ParameterExportsOnSimulatorTest, AFailureWithMessagesShowsThePlainTextReport)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string missing = m_packages.PathOf("missing.dcf");
    {
        CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
        CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", m_packages.WriteFile("report.script", ""));
        CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf("report.record"));
        const SHostRun run = Download(missing, "0", "1");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("result 0 0x1000000C"), std::string::npos) << run.output;
    }
    const std::string record = m_packages.ReadFile("report.record");
    EXPECT_NE(record.find("Parameter Download Report"), std::string::npos) << record;
    EXPECT_NE(record.find(missing), std::string::npos) << record;

    ASSERT_TRUE(WriteStandardOutputLogSettings("*", "+Info, +Error, +Warning", HostKey()));
    CScopedEnvironmentVariable ui("TARVEX_UI", "headless");
    const SHostRun run = Download(missing, "0", "1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(missing), std::string::npos) << run.output;
}

// The upload and the download under the progress dialog: the scripted host sees the dialog open,
// the job's texts, the per mille up to 1000 and the end with OK; the headless host lets it run to
// its end by itself.
TEST_P(ParameterExportsOnSimulatorTest, TheProgressDialogRunsToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string target = m_packages.PathOf("axis.dcf");
    {
        const std::string script = m_packages.WriteFile("dialog.script", "dialog 9220\nwait\ndialog 9220\nwait\n");
        CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
        CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", script);
        CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf("dialog.record"));
        const SHostRun upload = Upload(target, "1", "0");
        ASSERT_EQ(upload.exitCode, 0) << upload.output;
    }
    std::vector<std::string> record;
    {
        std::ifstream lines(m_packages.PathOf("dialog.record"));
        for (std::string line; std::getline(lines, line);)
        {
            EXPECT_EQ(line.find("unscripted"), std::string::npos) << line;
            record.push_back(line);
        }
    }
    ASSERT_FALSE(record.empty());
    const auto holds = [&](const std::string& piece) {
        return std::any_of(record.begin(), record.end(),
                           [&](const std::string& line) { return line.find(piece) != std::string::npos; });
    };
    EXPECT_EQ(record.front().rfind("{\"dialog\":9220", 0), 0u) << record.front();
    EXPECT_TRUE(holds("Starting Parameter Upload")) << ::testing::PrintToString(record);
    EXPECT_TRUE(holds("\"position\":1000")) << ::testing::PrintToString(record);
    EXPECT_EQ(record.back(), "{\"end\":9220,\"result\":1}");

    CScopedEnvironmentVariable ui("TARVEX_UI", "headless");
    const SHostRun download = Download(target, "1", "0");
    EXPECT_EQ(download.exitCode, 0) << download.output;
    EXPECT_NE(download.output.find("result 1 0xABCD"), std::string::npos) << download.output;
}

// Stop in the progress dialog mid-upload: Esc is ignored while the job runs, Stop ends it; the
// export gives FALSE with 0x10000030 (no result, as for No to overwriting) and no file is at the
// target.
TEST_P(ParameterExportsOnSimulatorTest, StopInTheProgressDialogMidUploadLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--latency:20"}));
    const std::string target = m_packages.PathOf("axis.dcf");
    const std::string script =
        m_packages.WriteFile("stop.script", "dialog 9220\nprogress 9227 300\npress 2\npress 9226\n");
    SHostRun run;
    {
        CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
        CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", script);
        CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf("stop.record"));
        run = Upload(target, "1", "0");
    }
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("result 0 0x10000030"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(target));

    // Both presses were played (none unscripted) after the bar passed 300 and before it ended.
    std::vector<std::string> record;
    std::ifstream lines(m_packages.PathOf("stop.record"));
    for (std::string line; std::getline(lines, line);)
    {
        record.push_back(line);
    }
    ASSERT_FALSE(record.empty());
    int position = -1;
    size_t controls = 0;
    for (const std::string& line : record)
    {
        EXPECT_EQ(line.find("unscripted"), std::string::npos) << line;
        if (line.rfind("{\"controls\"", 0) == 0 && ++controls == 2)
        {
            break;
        }
        if (line.rfind("{\"progress\"", 0) == 0)
        {
            position = std::stoi(line.substr(line.find("\"position\":") + 11));
        }
    }
    EXPECT_GE(position, 300) << ::testing::PrintToString(record);
    EXPECT_LT(position, 1000) << ::testing::PrintToString(record);
    const auto stopped = std::find_if(record.begin(), record.end(), [](const std::string& line) {
        return line.find("Parameter Upload stopped") != std::string::npos;
    });
    EXPECT_NE(stopped, record.end()) << ::testing::PrintToString(record);
    EXPECT_EQ(record.back(), "{\"end\":9220,\"result\":2}");
}

// Every failure of the two exports answers with the code of its cause, messages on or off; with
// messages the report the host is shown says what failed.
TEST_P(ParameterExportsOnSimulatorTest, EveryFailureGivesTheCodeOfItsCause)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:refuse@0x2200.2=0xBEEF:0x06090031"}));
    const std::string uploaded = m_packages.PathOf("axis.dcf");
    ASSERT_EQ(Upload(uploaded).exitCode, 0);
    const std::string whole = ReadWhole(uploaded);
    const std::string plain = m_packages.WriteFile("plain.txt", "no parameter file and no package");
    const std::string outOfRange = m_packages.WriteFile("range.dcf", EditValue(whole, "2200sub1", "0x1FF"));
    const std::string refused = m_packages.WriteFile("refused.dcf", ChangeValues(whole));
    const std::string missing = m_packages.PathOf("missing.dcf");
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* code;
        std::string reportLine;
    } cases[] = {
        {"a file that does not exist", {"download", missing}, "0x1000000C", "Error Loading File: Failed Opening File"},
        {"a folder that cannot be written",
         {"upload", m_package, plain + "/axis.dcf", kAuthor, kDescription},
         "0x1000000C",
         "Error Storing File: Failed Creating File"},
        {"a file name of no known kind, up",
         {"upload", m_package, m_packages.PathOf("axis.par"), kAuthor, kDescription},
         "0x1000002E",
         "File format is not supported."},
        {"a file name of no known kind, down", {"download", plain}, "0x1000002E", "File format is not supported."},
        {"no firmware package",
         {"upload", "", m_packages.PathOf("a.dcf"), kAuthor, kDescription},
         "0x10000022",
         "the device description is missing: no firmware package was given"},
        {"a firmware package that does not exist",
         {"upload", m_packages.PathOf("gone.pkg"), m_packages.PathOf("b.dcf"), kAuthor, kDescription},
         "0x10000022",
         "the device description is missing: the firmware package \"" + m_packages.PathOf("gone.pkg") +
             "\" does not exist"},
        {"a file that is not a package",
         {"upload", plain, m_packages.PathOf("c.dcf"), kAuthor, kDescription},
         "0x1000002B",
         "the device description is missing: \"" + plain + "\" is no firmware package or holds no device description"},
        {"a value out of range",
         {"download", outOfRange},
         "0x10000021",
         "0x2200\t0x01\tByte value\t0x10000021\tFailed Reading Parameter"},
        {"an object the device refuses",
         {"download", refused},
         "0x6090031",
         "0x2200\t0x02\tWord value\t48879\t0x06090031\tValue too high"},
    };
    CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
    CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", m_packages.WriteFile("none.script", ""));
    int run = 0;
    for (const auto& test : cases)
    {
        for (const char* messages : {"0", "1"})
        {
            const std::string record = "failure" + std::to_string(++run) + ".record";
            CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf(record));
            std::vector<std::string> arguments = test.arguments;
            arguments.insert(arguments.end(), {"0", messages});
            const SHostRun result = RunHost(arguments);
            EXPECT_EQ(result.exitCode, 1) << test.name << ": " << result.output;
            EXPECT_NE(result.output.find(std::string("result 0 ") + test.code + "\n"), std::string::npos)
                << test.name << " (messages " << messages << "): " << result.output;
            const std::string shown = Unescaped(m_packages.ReadFile(record));
            if (messages[0] == '1')
            {
                EXPECT_NE(shown.find(test.reportLine), std::string::npos) << test.name << ": " << shown;
            }
            else
            {
                EXPECT_EQ(shown, "") << test.name;
            }
        }
    }
}

// A PDO mapping is replaced only by a file that gives its count and every entry the count names;
// from any other file the device keeps its mapping and the download names what the file lacks.
TEST_P(ParameterExportsOnSimulatorTest, AMappingIsReplacedOnlyByItsCountAndAllItsEntries)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string uploaded = m_packages.PathOf("axis.dcf");
    ASSERT_EQ(Upload(uploaded).exitCode, 0);
    const std::string whole = EditValue(ReadWhole(uploaded), "1600sub1", "0x60810020");
    const struct
    {
        const char* name;
        std::string dcf;
        const char* result;
        std::string reportLine;
        uint64_t count;
        uint64_t first;
    } cases[] = {
        {"count missing", EditValue(whole, "1600sub0", nullptr), "result 0 0x10000021",
         "0x1600\t0x00\tRPDO 1 mapped objects\t0x10000021\tThe file gives no value for the count of entries "
         "(sub-index 0): the device keeps its mapping",
         2, 0x60400010},
        {"an entry missing", EditValue(whole, "1600sub2", nullptr), "result 0 0x10000021",
         "The file gives the count 2 but no value for sub-index 2: the device keeps its mapping", 2, 0x60400010},
        {"count and entries", EditValue(whole, "1600sub0", "1"), "result 1 0xABCD", "", 1, 0x60810020},
    };
    CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
    CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", m_packages.WriteFile("none.script", ""));
    int run = 0;
    for (const auto& test : cases)
    {
        const std::string record = "mapping" + std::to_string(++run) + ".record";
        CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf(record));
        const SHostRun result = Download(m_packages.WriteFile("mapping.dcf", test.dcf), "0", "1");
        EXPECT_NE(result.output.find(test.result), std::string::npos) << test.name << ": " << result.output;
        EXPECT_NE(Unescaped(m_packages.ReadFile(record)).find(test.reportLine), std::string::npos)
            << test.name << ": " << Unescaped(m_packages.ReadFile(record));
        HANDLE handle = Open();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Read(handle, 0x1600, 0, 1), test.count) << test.name;
        EXPECT_EQ(Read(handle, 0x1600, 1, 4), test.first) << test.name;
        EXPECT_EQ(Read(handle, 0x1600, 2, 4), 0x60600008u) << test.name;
        KMX2_CloseAllDevices(nullptr);
    }
}

// The forms other tools write: each file either writes every value it holds, read back from the
// device, or is refused before the first write with the code and the report line the host gets.
TEST_P(ParameterExportsOnSimulatorTest, FilesOfOtherToolsWriteEveryValueOrAreRefusedBeforeTheFirstWrite)
{
    // The node id the host sets, which a node id sum adds: the simulated device's.
    const uint8_t nodeId = 1;
    m_hostNodeId = std::to_string(nodeId);
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string uploaded = m_packages.PathOf("axis.dcf");
    ASSERT_EQ(Upload(uploaded).exitCode, 0);
    // Every row changes 0x2200 sub 1, so that a refused file shows it wrote nothing.
    const std::string whole = EditValue(ReadWhole(uploaded), "2200sub1", "0x33");
    const std::string inputs = "[3142]\r\nParameterName=Input functions\r\nObjectType=0x8\r\nDataType=0x0005\r\n"
                               "AccessType=rw\r\nCompactSubObj=8\r\nParameterValue=9\r\n";
    struct SValue
    {
        uint16_t index;
        uint8_t subIndex;
        DWORD size;
        uint64_t value;
    };
    const struct
    {
        const char* name;
        std::string fileName;
        std::string dcf;
        const char* result;
        const char* reportLine;
        std::vector<SValue> values;
    } cases[] = {
        {"no [Comments]", "a.dcf", WithoutSection(whole, "Comments"), "result 1 0xABCD", "", {{0x2200, 1, 1, 0x33}}},
        {"a compact array with per-element values", "b.dcf",
         WithObject(whole, "3142", 8, inputs + "\r\n[3142Value]\r\nNrOfEntries=2\r\n2=3\r\n8=6\r\n"),
         "result 1 0xABCD", "",
         {{0x2200, 1, 1, 0x33}, {0x3142, 0, 1, 8}, {0x3142, 1, 1, 9}, {0x3142, 2, 1, 3}, {0x3142, 7, 1, 9},
          {0x3142, 8, 1, 6}}},
        {"a compact array with the object's value", "c.dcf", WithObject(whole, "3142", 8, inputs), "result 1 0xABCD",
         "", {{0x3142, 1, 1, 9}, {0x3142, 4, 1, 9}, {0x3142, 8, 1, 9}}},
        {"a value of the node id", "d.dcf", EditValue(whole, "2200sub3", "$NODEID+0x180"), "result 1 0xABCD", "",
         {{0x2200, 3, 4, 0x180u + nodeId}}},
        {"a negative hexadecimal value", "e.dcf", EditValue(whole, "605A", "-0x7f"), "result 1 0xABCD", "",
         {{0x605A, 0, 2, 0xFF81}}},
        {"a data sheet's name", "f.eds", whole, "result 1 0xABCD", "", {{0x2200, 1, 1, 0x33}}},
        {"a listed object without its section", "g.dcf", WithoutSection(whole, "6081"), "result 0 0x10000021",
         "the file has no section [6081]", {{0x2200, 1, 1, 0}}},
        {"a node id sum CiA 306 does not give", "h.dcf", EditValue(whole, "2200sub3", "$NODEID*2"),
         "result 0 0x10000021", "[2200sub3] ParameterValue=$NODEID*2", {{0x2200, 1, 1, 0}, {0x2200, 3, 4, 0}}},
    };
    CScopedEnvironmentVariable ui("TARVEX_UI", "scripted");
    CScopedEnvironmentVariable scriptVariable("TARVEX_UI_SCRIPT", m_packages.WriteFile("none.script", ""));
    int run = 0;
    for (const auto& test : cases)
    {
        // Each row starts from the device's own values.
        Stop();
        ::unlink(m_state.c_str());
        ASSERT_NO_FATAL_FAILURE(Start());
        const std::string record = "forms" + std::to_string(++run) + ".record";
        CScopedEnvironmentVariable recordVariable("TARVEX_UI_RECORD", m_packages.PathOf(record));
        const SHostRun result = Download(m_packages.WriteFile(test.fileName, test.dcf), "0", "1");
        EXPECT_NE(result.output.find(test.result), std::string::npos) << test.name << ": " << result.output;
        const std::string shown = Unescaped(m_packages.ReadFile(record));
        EXPECT_NE(shown.find(test.reportLine), std::string::npos) << test.name << ": " << shown;
        HANDLE handle = Open();
        ASSERT_NE(handle, nullptr);
        for (const SValue& value : test.values)
        {
            EXPECT_EQ(Read(handle, value.index, value.subIndex, value.size), value.value)
                << test.name << ": 0x" << std::hex << value.index << " sub " << int{value.subIndex};
        }
        KMX2_CloseAllDevices(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ParameterExportsOnSimulatorTest, ::testing::Values("BREL", "PRAX2"));

// The exports' product knows the Brel and Prax2 families only: an upload on a Kora4 fails with
// 0x10000001, and the log names the family.
TEST(ParameterExportsOnKora4, TheUploadIsRefusedWithALogLineNamingTheFamily)
{
    CTemporarySettingsRoot root;
    ASSERT_TRUE(WriteStandardOutputLogSettings("Parameter", "+Info, +Error, +Warning", HostKey()));
    CSimulatedKora4 device;
    ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
    CTemporaryFolder folder;
    const std::string target = folder.PathOf("kora4.dcf");
    const int exitCode = RunTool({PARAMETER_EXPORTS_HOST, "KORA4", device.Port(), "upload", "", target, kAuthor,
                                  kDescription, "0", "0"},
                                 folder.PathOf("out"), folder.PathOf("err"), std::chrono::seconds(60));
    const std::string output = folder.ReadFile("out") + folder.ReadFile("err");
    EXPECT_EQ(exitCode, 1) << output;
    EXPECT_NE(output.find("result 0 0x10000001"), std::string::npos) << output;
    EXPECT_NE(output.find("\"KORA4\""), std::string::npos) << output;
    EXPECT_FALSE(FileExists(target));
}

