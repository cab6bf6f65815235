// The downloader's checks in their order against scripted methods and a scripted communication,
// the support table of the device-level factory, and the download state and result.
#include "core/text/StringTable.h"
#include "firmware/download/DeviceFirmwareDownloadErrorHandler.h"
#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"
#include "tests/core/platform/RecordingMessageService.h"
#include "tests/firmware/download/DownloadDoubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Puts a downloader together with a factory of scripted methods and follows a download from the
// checks through the thread start to the stored result. The downloader first detects a method if
// detection is on, then runs its checks on the factory's current method and starts its thread; a
// failed check ends the call with the error handler's code and, if wanted, a message. The factory
// answers for the state: 1 while a download runs, 2 after a failure, 3 after success. Further
// tests cover the support rules, the selection of methods and the mapping of error kinds to codes
// on their own.
constexpr int kStandard = 1;
constexpr int kRecovery = 2;
constexpr int kInitial = 7;

// A device-level factory (its support rule) listing scripted methods with the ids 1, 2 and 7,
// wired to a downloader, an error handler and a communication as the manager wires them.
struct SDownloadRig
{
    // The default communication must be one that supports methods 1 and 2, because tests that
    // start them rely on it.
    explicit SDownloadRig(CScriptedCommunication communicationIn = {}) : communication(std::move(communicationIn))
    {
        // The device factory comes with its own three methods; they have to go so that the ids 1,
        // 2 and 7 lead to the scripted ones.
        factory.ClearMethods();
        for (int id : {kStandard, kRecovery, kInitial})
        {
            auto method = std::make_unique<CScriptedMethod>(id);
            // The factory owns the method; this plain pointer stays usable as long as the factory
            // keeps it listed.
            methods.push_back(method.get());
            factory.AddMethod(std::move(method));
        }
        factory.SetCommunication(&communication);
        factory.SetErrorHandler(&errorHandler);
        factory.SetDownloader(&downloader);
        downloader.SetMethodFactory(&factory);
        downloader.SetErrorHandler(&errorHandler);
    }
    // Lets a body that is still held run to its end before the members are destroyed; a test may
    // therefore finish without releasing its method.
    ~SDownloadRig()
    {
        for (CScriptedMethod* method : methods)
        {
            method->Release();
        }
    }

    // The id must be one of the three listed here, since the result of the lookup is dereferenced
    // unchecked.
    CScriptedMethod& Method(int id) { return *static_cast<CScriptedMethod*>(factory.FindMethod(id)); }
    int State()
    {
        int state = -1;
        factory.GetDownloadState(state);
        return state;
    }

    // Members are destroyed in reverse order, so the downloader goes first and the factory with
    // its methods next, while the communication and the error handler they point to still exist.
    CScriptedCommunication communication;
    CDeviceFirmwareDownloadErrorHandler errorHandler;
    CDeviceFirmwareDownloadMethodFactory factory;
    CFirmwareDownloader downloader;
    std::vector<CScriptedMethod*> methods;
};

struct SCheckCase
{
    const char* name;
    // 0: detection picks the method; otherwise it is selected and detection is off.
    int selected;
    SMethodScript script;
    const char* stack;
    const char* interfaceName;
    int serialNumberStep;
    // Another start of the method runs already.
    bool running;
    uint32_t code;
    // Ids in the string table; a note of 0 means that the note text is expected to be empty.
    unsigned int message;
    unsigned int note;
};

// Fields left out of a script keep their defaults, which pass the file and version checks but
// detect nothing. The two rows with a note fail on support alone: method 1 is not supported over
// RS232, nor method 7 over CANopen. The last row passes the support check and is refused at the
// start itself.
const SCheckCase kCheckCases[] = {
    {"NoMethodDetected", 0, {}, "ZELTO SERIAL V2", "USB", 0, false, 0x1000000F, 1179, 0},
    {"File", kStandard, {.fileOk = 0}, "ZELTO SERIAL V2", "USB", 0, false, 0x1000002B, 1177, 0},
    {"Hardware", kStandard, {.hardwareOk = 0}, "ZELTO SERIAL V2", "USB", 0, false, 0x1000002A, 1176, 0},
    {"Software", kStandard, {.softwareOk = 0}, "ZELTO SERIAL V2", "USB", 0, false, 0x10000029, 1144, 0},
    {"StandardOverRs232", kStandard, {}, "ZELTO SERIAL V2", "RS232", 0, false, 0x10000028, 1143, 1178},
    {"InitialOverCanOpen", kInitial, {}, "CANopen", "IXXAT_USB-to-CAN V2 0", 0, false, 0x10000028, 1143, 1178},
    {"SerialNumber", kStandard, {.serialNumberOk = 0}, "ZELTO SERIAL V2", "USB", 1, false, 0x10000027, 1190, 0},
    {"StartWhileRunning", kRecovery, {}, "CANopen", "USB", 0, true, 0x10000001, 1180, 0},
};

class DownloaderChecksTest : public ::testing::TestWithParam<SCheckCase>
{
};

TEST_P(DownloaderChecksTest, FirstFailureGivesItsCodeAndMessageAndStartsNoThread)
{
    const SCheckCase& check = GetParam();
    // It is handed to nobody and still receives the downloader's messages, so it has to exist
    // before the first check.
    CRecordingMessageService messages;
    SDownloadRig rig(CScriptedCommunication(check.stack, check.interfaceName));
    if (check.selected != 0)
    {
        ASSERT_TRUE(rig.factory.SelectMethod(check.selected));
        // With detection left on, no script would report a match and the case would end in
        // 0x1000000F instead of its own code.
        rig.downloader.SetAutoDetect(0);
        rig.Method(check.selected).Script() = check.script;
    }
    rig.downloader.SetSerialNumberStep(check.serialNumberStep);
    if (check.running)
    {
        ASSERT_TRUE(rig.Method(check.selected).Start());
        // Waiting until the body has been entered makes its count of 1 certain before the second
        // start is tried.
        ASSERT_TRUE(WaitUntil([&] { return rig.Method(check.selected).m_bodies == 1; }));
    }

    uint32_t code = 0xABCD;
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("firmware.pkg", 1, &code), 0);
    EXPECT_EQ(code, check.code) << std::hex << code;
    const auto shown = messages.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 0);
    EXPECT_EQ(shown[0].mainText, LookUpStringTable(check.message));
    EXPECT_EQ(shown[0].noteText, check.note != 0 ? LookUpStringTable(check.note) : "");
    for (CScriptedMethod* method : rig.methods)
    {
        // The 1 belongs to the start made by the test itself; the refused start must not add
        // another.
        EXPECT_EQ(method->m_bodies, check.running && method->GetMethodId() == check.selected ? 1 : 0);
    }
    if (check.selected == 0)
    {
        // Detection found nothing: no other check ran.
        for (CScriptedMethod* method : rig.methods)
        {
            EXPECT_EQ(method->m_detections, 1);
            EXPECT_EQ(method->m_fileChecks, 0);
        }
    }

    // Without messages the same code and no message.
    code = 0;
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("firmware.pkg", 0, &code), 0);
    EXPECT_EQ(code, check.code);
    // The list is not emptied between the calls, so the 1 is still the message of the first call.
    EXPECT_EQ(messages.GetShown().size(), 1u);
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Checks, DownloaderChecksTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DownloaderTest, PassingChecksStartTheDetectedMethodWhoseStateIsOneUntilItsResult)
{
    CRecordingMessageService messages;
    SDownloadRig rig;
    rig.Method(kRecovery).Script().detected = 1;
    // The gate must be held before the start, or the body could reach its running state before the
    // stored state is looked at.
    rig.Method(kRecovery).HoldGate();
    CRecordingCallback callback;
    rig.downloader.SetCallback(&callback);

    uint32_t code = 0xABCD;
    ASSERT_EQ(rig.downloader.CheckAndStartDownload("firmware.pkg", 1, &code), 1);
    // On success the code is left as the caller set it.
    EXPECT_EQ(code, 0xABCDu);
    EXPECT_TRUE(messages.GetShown().empty());
    int id = 0;
    EXPECT_TRUE(rig.factory.GetCurrentMethodId(id));
    EXPECT_EQ(id, kRecovery);
    // Finding a method switches detection off, so a later call works with the method already
    // chosen.
    EXPECT_EQ(rig.downloader.IsAutoDetect(), 0);
    EXPECT_EQ(rig.Method(kRecovery).GetPackagePath(), "firmware.pkg");
    // Before the body has reached its running state the stored state answers.
    ASSERT_TRUE(WaitUntil([&] { return rig.Method(kRecovery).m_bodies == 1; }));
    EXPECT_NE(rig.Method(kRecovery).GetState(), CDvxThreadBase::kStateRunning);
    EXPECT_EQ(rig.State(), 1);
    int success = -1;
    // While the download runs there is no result: the call answers 0 and leaves success alone.
    EXPECT_EQ(rig.factory.GetDownloadResult(success, code), 0);
    EXPECT_EQ(success, -1);

    rig.Method(kRecovery).OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return rig.Method(kRecovery).GetState() == CDvxThreadBase::kStateRunning; }));
    EXPECT_EQ(rig.State(), 1);
    rig.Method(kRecovery).Release();
    // Waits for any state other than 1, so that a failed download shows up as 2 against 3 below
    // and not as a timeout.
    ASSERT_TRUE(WaitUntil([&] { return rig.State() != 1; }));
    EXPECT_EQ(rig.State(), 3);
    EXPECT_EQ(rig.factory.GetDownloadResult(success, code), 1);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(rig.Method(kStandard).m_bodies, 0);
}

TEST(DownloaderTest, FailedBodyGivesCommandFailedAndTheMethodMayStartAgain)
{
    SDownloadRig rig;
    ASSERT_TRUE(rig.factory.SelectMethod(kStandard));
    rig.downloader.SetAutoDetect(0);
    rig.Method(kStandard).Script().bodySucceeds = 0;
    uint32_t code = 0;
    ASSERT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 1);
    rig.Method(kStandard).Release();
    // The result may be stored before the thread has ended, and a start is refused while the
    // thread lives, so the restart has to wait for both.
    ASSERT_TRUE(WaitUntil([&] { return rig.State() == 2 && !rig.Method(kStandard).IsThreadAlive(); }));
    int success = -1;
    EXPECT_EQ(rig.factory.GetDownloadResult(success, code), 1);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(code, 0x1000000Au);

    rig.Method(kStandard).Script().bodySucceeds = 1;
    EXPECT_EQ(rig.downloader.StartMethod("b.pkg", &code), 1);
    // No second Release is needed: the one given to the first body still holds for this one.
    ASSERT_TRUE(WaitUntil([&] { return rig.State() == 3; }));
    EXPECT_EQ(rig.Method(kStandard).m_bodies, 2);
}

// A version check's flag is cleared only by a pass: a retry after a failed check runs it again,
// a retry after a pass skips it until the body re-arms the checks.
TEST(DownloaderTest, VersionCheckRunsAgainAfterItFailedAndIsSkippedAfterItPassed)
{
    SDownloadRig rig;
    ASSERT_TRUE(rig.factory.SelectMethod(kStandard));
    rig.downloader.SetAutoDetect(0);
    CScriptedMethod& method = rig.Method(kStandard);
    method.Script().hardwareOk = 0;
    method.Script().fileOk = 1;
    uint32_t code = 0;
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 0);
    EXPECT_EQ(code, 0x1000002Au);
    EXPECT_EQ(rig.downloader.IsHardwareCheck(), 1);
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 0);
    // Both calls failed on the hardware version, so the flag stayed set and the check ran twice.
    EXPECT_EQ(method.m_hardwareChecks, 2);

    method.Script().hardwareOk = 1;
    method.Script().softwareOk = 0;
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 0);
    EXPECT_EQ(code, 0x10000029u);
    EXPECT_EQ(rig.downloader.IsHardwareCheck(), 0);
    EXPECT_EQ(rig.downloader.IsSoftwareCheck(), 1);

    method.Script().softwareOk = 1;
    method.Script().fileOk = 0;
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 0);
    EXPECT_EQ(code, 0x1000002Bu);
    // The third call passed the hardware check, which cleared its flag, so the count stays at 3.
    // The software flag is still set, yet its count stays at 1: the file check comes before it and
    // ended the call.
    EXPECT_EQ(method.m_hardwareChecks, 3);
    EXPECT_EQ(method.m_softwareChecks, 1);

    method.Script().fileOk = 1;
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 1);
    EXPECT_EQ(method.m_hardwareChecks, 3);
    EXPECT_EQ(method.m_softwareChecks, 2);
    // Re-arming sets more than the version checks: detection, which this test had switched off,
    // and the serial number step are on again too.
    EXPECT_EQ(method.ReArmDownloaderChecks(), 1);
    EXPECT_EQ(rig.downloader.IsHardwareCheck(), 1);
    EXPECT_EQ(rig.downloader.IsSoftwareCheck(), 1);
    EXPECT_EQ(rig.downloader.IsAutoDetect(), 1);
    EXPECT_EQ(rig.downloader.IsSerialNumberStep(), 1);
}

TEST(DownloaderTest, WithoutFactoryOrCurrentMethodTheFileStepFailsWithoutCode)
{
    CRecordingMessageService messages;
    CFirmwareDownloader downloader;
    downloader.SetAutoDetect(0);
    uint32_t code = 0xABCD;
    EXPECT_EQ(downloader.CheckAndStartDownload("a.pkg", 1, &code), 0);
    // Without an error handler there is no code to write, but the message for the file step is
    // still shown.
    EXPECT_EQ(code, 0xABCDu);
    ASSERT_EQ(messages.GetShown().size(), 1u);
    EXPECT_EQ(messages.GetShown()[0].mainText, LookUpStringTable(1177));
    EXPECT_EQ(downloader.StartMethod("a.pkg", &code), 0);
    EXPECT_EQ(code, 0xABCDu);

    // Here the error handler is present but no method is selected, and the code stays untouched
    // all the same.
    SDownloadRig rig;
    rig.downloader.SetAutoDetect(0);
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, &code), 0);
    EXPECT_EQ(code, 0xABCDu);
    EXPECT_EQ(rig.downloader.CheckAndStartDownload("a.pkg", 0, nullptr), 0);
}

TEST(MethodFactoryTest, SupportByStackAndInterface)
{
    struct SRow
    {
        const char* stack;
        const char* interfaceName;
        bool standard;
        bool recovery;
        bool initial;
    };
    // Names must match exactly, including case and length: "usb", "RS2320" and "canopen" are
    // refused. On the serial stack the interface decides between methods 1 and 2 and method 7; on
    // CANopen the interfaces tried here make no difference.
    const SRow rows[] = {
        {"ZELTO SERIAL V2", "USB", true, true, false},     {"ZELTO SERIAL V2", "RS232", false, false, true},
        {"ZELTO SERIAL V2", "usb", false, false, false},   {"ZELTO SERIAL V2", "RS2320", false, false, false},
        {"CANopen", "IXXAT_USB-to-CAN V2 0", true, true, false}, {"CANopen", "RS232", true, true, false},
        {"canopen", "USB", false, false, false},           {"ZELTO SERIAL V1", "USB", false, false, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.stack) + " / " + row.interfaceName);
        SDownloadRig rig(CScriptedCommunication(row.stack, row.interfaceName));
        EXPECT_EQ(rig.factory.IsMethodSupported("", 0), 0) << "no current method";
        for (const auto& [id, expected] : {std::pair{kStandard, row.standard}, std::pair{kRecovery, row.recovery},
                                            std::pair{kInitial, row.initial}})
        {
            ASSERT_TRUE(rig.factory.SelectMethod(id));
            EXPECT_EQ(rig.factory.IsMethodSupported("", 0), expected ? 1 : 0) << id;
        }
    }
}

TEST(MethodFactoryTest, BaseRuleByInterface)
{
    CScriptedCommunication usb("X", "USB");
    CScriptedCommunication rs232("X", "RS232");
    CScriptedCommunication other("X", "CAN");
    CFirmwareDownloadMethodFactory factory;
    for (int id : {1, 2, 3, 6})
    {
        factory.AddMethod(std::make_unique<CScriptedMethod>(id));
    }
    EXPECT_EQ(factory.IsMethodSupported("", 0), 0) << "no communication";
    for (int id : {1, 2, 3, 6})
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(factory.SelectMethod(id));
        factory.SetCommunication(&usb);
        EXPECT_EQ(factory.IsMethodSupported("", 0), 1);
        factory.SetCommunication(&rs232);
        // Over RS232 method 2 is the one refused; over an interface that is neither USB nor RS232,
        // method 1 is the one left.
        EXPECT_EQ(factory.IsMethodSupported("", 0), id != 2 ? 1 : 0);
        factory.SetCommunication(&other);
        EXPECT_EQ(factory.IsMethodSupported("", 0), id == 1 ? 1 : 0);
    }
}

TEST(MethodFactoryTest, DeviceFactoryListsItsMethodsAndSelectionKeepsTheCurrentOneOnUnknownId)
{
    CDeviceFirmwareDownloadMethodFactory factory;
    ASSERT_EQ(factory.GetMethodCount(), 3u);
    // GetMethod takes a position in the list, not a method id.
    EXPECT_EQ(factory.GetMethod(2)->CheckHardwareVersion("", 0), 1) << "the initial method asks for no version";
    EXPECT_EQ(factory.GetMethod(0)->CheckHardwareVersion("", 0), 0);
    EXPECT_EQ(factory.GetMethod(0)->UpdateSerialNumber(), 1);

    SDownloadRig rig;
    ASSERT_TRUE(rig.factory.SelectMethod(kRecovery));
    // An unknown id answers 0 and leaves the selection alone, so method 2 is still current.
    EXPECT_EQ(rig.factory.SelectMethod(5), 0);
    int id = 0;
    EXPECT_TRUE(rig.factory.GetCurrentMethodId(id));
    EXPECT_EQ(id, kRecovery);
    // Every listed method got the factory's communication.
    for (CScriptedMethod* method : rig.methods)
    {
        EXPECT_EQ(method->GetCommunication(), &rig.communication);
    }
    // Taking the communication away reaches the listed methods too, so they are not left with a
    // pointer to the old one.
    rig.factory.SetCommunication(nullptr);
    EXPECT_EQ(rig.Method(kInitial).GetCommunication(), nullptr);
}

TEST(ErrorHandlerTest, KindsToCodes)
{
    // The index is the error kind. 1 to 8 have codes, for example kind 4 gives 0x10000028, the
    // code of an unsupported method; 0 and 9 lie outside and give 0. The base handler gives 0 for
    // all ten.
    const uint32_t expected[] = {0, 0x1000000A, 0x10000001, 0x10000027, 0x10000028, 0x10000029,
                                 0x1000002A, 0x1000002B, 0x1000000F, 0};
    CDeviceFirmwareDownloadErrorHandler device;
    CFirmwareDownloadErrorHandler base;
    for (int kind = 0; kind <= 9; ++kind)
    {
        EXPECT_EQ(device.GetErrorCode(kind), expected[kind]) << kind;
        EXPECT_EQ(base.GetErrorCode(kind), 0u) << kind;
    }
}
} // namespace
