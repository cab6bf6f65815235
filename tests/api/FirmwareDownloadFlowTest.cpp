// The firmware download export's flow: the node id, the choice between the standard and the
// recovery method from the device's versions, and a download run without its dialog against a
// manager whose methods are scripted.
#include "api/FirmwareDownload.h"
#include "core/error/ErrorCodes.h"
#include "firmware/download/DeviceFirmwareDownloadManager.h"
#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/firmware/download/DownloadDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr uint32_t kHandle = 7;
constexpr uint32_t kLeftCode = 0xDEADBEEF;

// The in-memory device reached over "ZELTO SERIAL V2" on "USB", whose node id read can fail.
class CDownloadDeviceModel : public CObjectDeviceModel
{
public:
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override
    {
        if (m_nodeIdFailure != 0)
        {
            errorInfo->SetError(m_nodeIdFailure);
            return false;
        }
        return CObjectDeviceModel::GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
    }
    bool GetInterfaceName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = "USB";
        return true;
    }

    uint32_t m_nodeIdFailure = 0;
};

// The device-level manager with scripted standard and recovery methods, whose bodies end at once;
// detection finds neither.
std::unique_ptr<CFirmwareDownloadManager> MakeScriptedManager(SMethodScript standard, SMethodScript recovery = {})
{
    auto manager = std::make_unique<CDeviceFirmwareDownloadManager>();
    auto factory = std::make_unique<CDeviceFirmwareDownloadMethodFactory>();
    factory->ClearMethods();
    for (const auto& [id, script] : {std::pair{CFirmwareDownload::kStandardDownload, standard},
                                     std::pair{CFirmwareDownload::kRecoveryDownload, recovery}})
    {
        // The body tells its start and its end at once, as the download dialog follows them.
        auto method = std::make_unique<CScriptedMethod>(id, script);
        method->body = [succeeds = script.bodySucceeds](CScriptedMethod& body) {
            body.NotifyDownloadStarted();
            body.SetDownloadResult(succeeds);
            body.NotifyDownloadFinished(succeeds);
        };
        factory->AddMethod(std::move(method));
    }
    manager->SetMethodFactory(std::move(factory));
    return manager;
}

void SetVersions(CObjectDeviceModel& model, uint16_t hardware, uint16_t software)
{
    model.m_versions[0] = software;
    model.m_versions[1] = hardware;
    model.m_versions[2] = 0;
    model.m_versions[3] = 0;
}

size_t CountReads(CRecordingCommunicationModel& model, uint16_t index)
{
    const std::vector<SRecordedCommand> commands = model.TakeCommands();
    return static_cast<size_t>(std::count_if(commands.begin(), commands.end(), [&](const SRecordedCommand& command) {
        return IsReadCommand(command.id) && command.index == index;
    }));
}
}

TEST(FirmwareDownloadFlow, NodeIdGoesIntoTheDownloadsLayerSettings)
{
    CDownloadDeviceModel model;
    model.m_nodeId = 5;
    CFirmwareDownload download(&model, nullptr);
    uint32_t code = kLeftCode;
    ASSERT_EQ(download.ReadNodeId(kHandle, &code), 1);
    EXPECT_EQ(code, kLeftCode);
    uint8_t nodeId = 0;
    ASSERT_TRUE(download.GetLayerParameterStack().GetParameter(3, "NodeId", &nodeId, 1));
    EXPECT_EQ(nodeId, 5);
}

TEST(FirmwareDownloadFlow, FailedNodeIdReadsEndTheDownload)
{
    struct SCase
    {
        uint32_t failure;
        uint32_t code;
    };
    // A bad parameter names the address; any other failure leaves the caller's code.
    for (const SCase& testCase :
         {SCase{ErrorCode::kBadParameter, ErrorCode::kBadAddressParameters}, SCase{0x10000003, kLeftCode}})
    {
        CDownloadDeviceModel model;
        model.m_nodeIdFailure = testCase.failure;
        CFirmwareDownload download(&model, nullptr);
        uint32_t code = kLeftCode;
        EXPECT_EQ(download.ReadNodeId(kHandle, &code), 0);
        EXPECT_EQ(code, testCase.code) << std::hex << testCase.failure;
        uint8_t nodeId = 0xFF;
        ASSERT_TRUE(download.GetLayerParameterStack().GetParameter(3, "NodeId", &nodeId, 1));
        EXPECT_EQ(nodeId, 0);
    }
}

TEST(FirmwareDownloadFlow, TheDevicesVersionsChooseTheMethod)
{
    struct SCase
    {
        const char* name;
        uint16_t hardware;
        uint16_t software;
        // The four bytes of 0x2EC1 sub 3; none: the object is missing.
        std::vector<uint8_t> programMissing;
        bool versionFails;
        int method;
        size_t stateReads;
    };
    const SCase cases[] = {
        {"OnlyHardwareAndProgramMissing", 0x1234, 0, {1, 0, 0, 0}, false, CFirmwareDownload::kRecoveryDownload, 1},
        {"ProgramMissingInTheHighWordOnly", 0x1234, 0, {0, 0, 1, 0}, false, CFirmwareDownload::kStandardDownload, 1},
        {"StateObjectMissing", 0x1234, 0, {}, false, CFirmwareDownload::kStandardDownload, 1},
        {"ShortStateObject", 0x1234, 0, {1, 0}, false, CFirmwareDownload::kStandardDownload, 1},
        {"SoftwareVersion", 0x1234, 0x0170, {1, 0, 0, 0}, false, CFirmwareDownload::kStandardDownload, 0},
        {"NoHardwareVersion", 0, 0, {1, 0, 0, 0}, false, CFirmwareDownload::kStandardDownload, 0},
        {"VersionReadFails", 0x1234, 0, {1, 0, 0, 0}, true, CFirmwareDownload::kStandardDownload, 0},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        CDownloadDeviceModel device;
        SetVersions(device, testCase.hardware, testCase.software);
        if (!testCase.programMissing.empty())
        {
            device.SetObject(0x2EC1, 3, testCase.programMissing);
        }
        if (testCase.versionFails)
        {
            device.FailCommand(0x40001, 0x10000010);
        }
        CRecordingCommunicationModel model(device);
        CFirmwareDownload download(&model, nullptr);
        ASSERT_EQ(download.ReadNodeId(kHandle, nullptr), 1);
        uint32_t code = kLeftCode;
        download.ChooseMethod(&code);
        EXPECT_EQ(download.GetMethodId(), testCase.method);
        EXPECT_EQ(CountReads(model, 0x2EC1), testCase.stateReads);
        // The version read's failure stays for the caller.
        EXPECT_EQ(code, testCase.versionFails ? 0x10000010 : kLeftCode);
    }
}

TEST(FirmwareDownloadFlow, RunsTheChosenMethodWithoutItsDialog)
{
    CDownloadDeviceModel device;
    SetVersions(device, 0x1234, 0);
    device.SetObject(0x2EC1, 3, {1, 0, 0, 0});
    // Only the recovery method's body succeeds; and since detection finds no method, a download
    // that looked for one of its own would fail with 0x1000000F.
    CFirmwareDownload download(&device, [] { return MakeScriptedManager({.bodySucceeds = 0}); });
    ASSERT_EQ(download.ReadNodeId(kHandle, nullptr), 1);
    // A code a failed step left before is cleared by the success.
    uint32_t code = kLeftCode;
    download.ChooseMethod(&code);
    ASSERT_EQ(download.GetMethodId(), CFirmwareDownload::kRecoveryDownload);
    ASSERT_EQ(download.Run("package.tvx", 0, 0, 0, &code), 1);
    EXPECT_EQ(code, 0u);
}

TEST(FirmwareDownloadFlow, OutcomesOfARunWithAndWithoutDialog)
{
    struct SCase
    {
        const char* name;
        SMethodScript script;
        int result;
        uint32_t code;
    };
    const SCase cases[] = {
        {"Succeeds", {}, 1, 0},
        {"FileRefused", {.fileOk = 0}, 0, 0x1000002B},
        {"BodyFails", {.bodySucceeds = 0}, 0, 0x1000000A},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        CDownloadDeviceModel device;
        CFirmwareDownload download(&device, [&] { return MakeScriptedManager(testCase.script); });
        ASSERT_EQ(download.ReadNodeId(kHandle, nullptr), 1);
        // Without the dialog, then under it (the headless host lets it run to its end).
        for (int showDialog : {0, 1})
        {
            uint32_t code = kLeftCode;
            download.ChooseMethod(&code);
            EXPECT_EQ(download.Run("package.tvx", showDialog, 1, 0, &code), testCase.result) << showDialog;
            EXPECT_EQ(code, testCase.code) << showDialog;
        }
    }
}

TEST(FirmwareDownloadFlow, AManagerWithoutDeviceAccessOrMethodEndsItWithoutCode)
{
    CDownloadDeviceModel device;
    uint32_t code = kLeftCode;
    CFirmwareDownload withoutAccess(&device, [] {
        auto manager = MakeScriptedManager({});
        manager->SetCommunication(std::make_unique<CScriptedCommunication>());
        return manager;
    });
    ASSERT_EQ(withoutAccess.ReadNodeId(kHandle, nullptr), 1);
    EXPECT_EQ(withoutAccess.Run("package.tvx", 0, 0, 0, &code), 0);
    CFirmwareDownload withoutMethods(&device, [] { return std::make_unique<CDeviceFirmwareDownloadManager>(); });
    ASSERT_EQ(withoutMethods.ReadNodeId(kHandle, nullptr), 1);
    EXPECT_EQ(withoutMethods.Run("package.tvx", 0, 0, 0, &code), 0);
    EXPECT_EQ(code, kLeftCode);
}
