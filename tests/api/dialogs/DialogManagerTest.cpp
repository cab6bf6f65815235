// The dialog manager's launchers over a KMX manager that answers from a name tree and records
// what the launchers open, set and close: the selection list with its empty levels, the
// remembered time-out, refused settings, the drive, PLC and sub-device dialogs and the gateway's
// bit rate.
#include "api/VirtualCommandSet_DialogManager.h"

#include "api/OpenDeviceDlg.h"
#include "api/OpenDriveDlg.h"
#include "api/OpenPlcDlg.h"
#include "api/OpenSubDeviceDlg.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "tests/api/dialogs/DialogTestHost.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using Names = std::vector<CStdStr>;

// The handles differ from one another so that a launcher that passes on the wrong one fails an
// expectation.
constexpr uint32_t kOpened = 0x40001;
constexpr uint32_t kStackHandle = 0x40005;
constexpr uint32_t kGatewayHandle = 0x40006;

// The arguments of one SetProtocolStackSettings call, kept so that a test can check what was
// applied and to which handle.
struct SSettingsCall
{
    uint32_t handle, baudrate, timeout;
    bool changeOnly;
};

// Selections are answered from the tree, while calls that open, set or close are recorded before
// their answer is decided. A refused call therefore shows up in the records too, and an empty
// record proves that the launcher never made the call.
class CFakeKmxManager : public CVirtualCommandSet_Manager
{
public:
    // The names below each path of names: DRIVE 3 has DEV_B (one stack with an interface of two
    // ports and one without ports) and DEV_C (no protocol stacks), listed after it.
    std::map<Names, Names> m_tree = {
        {{"DRIVE 3"}, {"DEV_C", "DEV_B"}},
        {{"DRIVE 3", "DEV_B"}, {"S"}},
        {{"DRIVE 3", "DEV_B", "S"}, {"I2", "I1"}},
        {{"DRIVE 3", "DEV_B", "S", "I2"}, {"P1", "P2"}},
    };
    // For these three codes, 0 means that the call succeeds. Another value makes it fail with that
    // code.
    uint32_t m_openError = 0;
    uint32_t m_settingsError = 0;
    uint32_t m_commandError = 0;
    CStdStr m_gatewayStack = "ZELTO SERIAL V2";

    // One entry for each open, in call order. Its length tells the way it was opened: five names
    // for a port, three for a stack handle, four for a gateway.
    std::vector<Names> m_opened;
    std::vector<SSettingsCall> m_settings;
    std::vector<uint32_t> m_closed;
    std::vector<std::pair<CStdStr, uint8_t>> m_layerParameters;
    std::vector<std::pair<uint32_t, uint32_t>> m_commands;  // (id, input 0)

    // A path holds the names chosen so far, so each selection call adds one level to the key it
    // looks up.
    bool GetDeviceNameSelection(const CStdStr& vd, Names* names, CErrorInfo*) override { return Below({vd}, names); }
    bool GetProtocolStackNameSelection(const CStdStr& vd, const CStdStr& device, Names* names, CErrorInfo*) override
    {
        return Below({vd, device}, names);
    }
    bool GetInterfaceNameSelection(const CStdStr& vd, const CStdStr& device, const CStdStr& stack, Names* names,
                                   CErrorInfo*) override
    {
        return Below({vd, device, stack}, names);
    }
    bool GetPortNameSelection(const CStdStr& vd, const CStdStr& device, const CStdStr& stack,
                              const CStdStr& interfaceName, Names* names, CErrorInfo*) override
    {
        return Below({vd, device, stack, interfaceName}, names);
    }
    // These values hold for whatever interface is asked. They are why a first dialog starts with
    // "500" as its time-out and "115200" as its selected bit rate.
    bool GetInterfaceSettings(const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&, uint32_t* baudrate,
                              uint32_t* timeout, CErrorInfo*) override
    {
        *baudrate = 115200;
        *timeout = 500;
        return true;
    }
    // The list contains the 115200 that GetInterfaceSettings gives, so the dialog can preselect
    // it.
    bool GetBaudrateSelection(const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&,
                              std::vector<int32_t>* baudrates, CErrorInfo*) override
    {
        *baudrates = {9600, 57600, 115200};
        return true;
    }
    uint32_t OpenDevice(const CStdStr& vd, const CStdStr& device, const CStdStr& stack, const CStdStr& interfaceName,
                        const CStdStr& port, CErrorInfo* errorInfo) override
    {
        m_opened.push_back({vd, device, stack, interfaceName, port});
        return Open(kOpened, errorInfo);
    }
    uint32_t OpenDeviceOnProtocolStack(const CStdStr& vd, const CStdStr& device, uint32_t stackHandle,
                                       CErrorInfo* errorInfo) override
    {
        // The stack handle is recorded as decimal text in place of the names: 0x40005 becomes
        // "262149". Expectations have to build it with std::to_string as well.
        m_opened.push_back({vd, device, CStdStr(std::to_string(stackHandle))});
        return Open(kOpened, errorInfo);
    }
    uint32_t OpenSubDevice(const CStdStr& vd, const CStdStr& device, const CStdStr& stack, uint32_t gatewayHandle,
                           CErrorInfo* errorInfo) override
    {
        // The gateway handle comes last, after the stack name, again as decimal text: 0x40006
        // becomes "262150".
        m_opened.push_back({vd, device, stack, CStdStr(std::to_string(gatewayHandle))});
        return Open(kOpened, errorInfo);
    }
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override
    {
        m_settings.push_back({handle, baudrate, timeout, changeOnly});
        return Answer(m_settingsError, errorInfo);
    }
    bool CloseDevice(uint32_t handle, CErrorInfo*) override
    {
        // Refused settings must lead here, or the launcher would leave an opened handle behind.
        m_closed.push_back(handle);
        return true;
    }
    bool SetLayerParameter(int layer, uint32_t, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo*) override
    {
        // The value is read below as a single byte, so the size is checked first. A node number
        // such as 42 arrives as one byte and not as a 32-bit number.
        EXPECT_EQ(layer, 3);
        EXPECT_EQ(size, 1u);
        m_layerParameters.emplace_back(name, *static_cast<const uint8_t*>(data));
        return true;
    }
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override
    {
        // Just the gateway handle has a stack name. Another handle fails with kHandleNotValid,
        // which lets a test see whether the launcher passes that code on.
        if (handle != kGatewayHandle)
        {
            return Answer(ErrorCode::kHandleNotValid, errorInfo);
        }
        *name = m_gatewayStack;
        return true;
    }
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t) override
    {
        EXPECT_EQ(handle, kGatewayHandle);
        // Input 0 is read as a 32-bit number and recorded with the command's id, even when
        // m_commandError makes the command fail.
        uint32_t value = 0;
        command->GetParameterData(0, &value, sizeof(value));
        m_commands.emplace_back(command->GetCommandId(), value);
        CErrorInfo error;
        if (m_commandError != 0)
        {
            error.SetError(m_commandError);
        }
        // The failure is reported twice, through the command's own result and through the return
        // value. The error code itself travels in the command alone, as this call has no error
        // parameter.
        command->SetResult(m_commandError == 0, &error);
        return m_commandError == 0;
    }

private:
    // A path that is not in the tree gives an empty list and still answers true: a level without
    // names is not an error. For example, {"DRIVE 3", "DEV_C"} has no entry, so DEV_C has no
    // protocol stacks.
    bool Below(const Names& path, Names* names) const
    {
        const auto found = m_tree.find(path);
        *names = found != m_tree.end() ? found->second : Names();
        return true;
    }
    // On success the caller's error object is left as it was, so a test that finds an error there
    // knows that it came from elsewhere. A null errorInfo is allowed.
    static bool Answer(uint32_t error, CErrorInfo* errorInfo)
    {
        if (error != 0 && errorInfo != nullptr)
        {
            errorInfo->SetError(error);
        }
        return error == 0;
    }
    // A failed open gives 0, which is the value the launchers also answer with when nothing was
    // opened.
    uint32_t Open(uint32_t handle, CErrorInfo* errorInfo) const { return Answer(m_openError, errorInfo) ? handle : 0; }
};

class DialogManagerTest : public ::testing::Test
{
protected:
    // Runs the launcher with DRIVE 3 as the one device offered, the root of the fake's tree.
    uint32_t OpenDevice() { return m_dialogs.OpenDeviceDlg(&m_manager, {"DRIVE 3"}, &m_error); }

    // The launchers remember the accepted time-out between dialogs. With a temporary root for each
    // test, a value from one test does not become the start value of another.
    CTemporarySettingsRoot m_root;
    CFakeKmxManager m_manager;
    CVirtualCommandSet_DialogManager m_dialogs;
    // Holds the steps a test has added, one for each dialog in the order they are shown, and lists
    // the ids of the dialogs that ran.
    CDialogTestHost m_host;
    CErrorInfo m_error;
};

// One step walks through the levels by changing the selection and reading the lists below it. It
// ends by cancelling, so the launcher must answer 0 with nothing opened and no error.
TEST_F(DialogManagerTest, TheSelectionHasAnEntryForEveryLevelWithoutNames)
{
    m_host.AddStep([](CDialogViewModel& dialog) {
        // The devices in alphabetical order.
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kDeviceList).items, (Names{"DEV_B", "DEV_C"}));
        // Interfaces keep the order in which the manager gives them, I2 before I1. The devices
        // above are sorted, although the tree lists DEV_C first.
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kInterfaceList).items, (Names{"I2", "I1"}));
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kPortList).items, (Names{"P1", "P2"}));
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kBaudrateList).items, (Names{"9600", "57600", "115200"}));
        // Preselected from the interface settings, although it is the last entry of the list.
        EXPECT_EQ(SelectedTextOf(dialog, COpenDeviceDlg::kBaudrateList), "115200");
        EXPECT_TRUE(ControlOf(dialog, COpenDeviceDlg::kOpenButton).enabled);
        // The device without protocol stacks cannot be opened.
        SelectText(dialog, COpenDeviceDlg::kDeviceList, "DEV_C");
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kProtocolStackList).items, Names{"No Protocol Stacks"});
        // The missing stack empties the levels below it as well, so the port list shows its
        // placeholder too.
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kPortList).items, Names{"No Ports"});
        EXPECT_FALSE(ControlOf(dialog, COpenDeviceDlg::kOpenButton).enabled);
        // Going back to DEV_B fills the lists again, so that I1 can be chosen next.
        SelectText(dialog, COpenDeviceDlg::kDeviceList, "DEV_B");
        // The interface without ports gives the entry with the empty port, which Open does not take.
        SelectText(dialog, COpenDeviceDlg::kInterfaceList, "I1");
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kPortList).items, Names{"No Ports"});
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kBaudrateList).items, Names{"0"});
        EXPECT_FALSE(ControlOf(dialog, COpenDeviceDlg::kOpenButton).enabled);
        // Button 1 accepts and button 2 cancels. The press is sent although the button is
        // disabled, to show that the dialog itself refuses it and stays open.
        dialog.OnButton(1);
        EXPECT_FALSE(dialog.HasEnded());
        dialog.OnButton(2);
    });
    EXPECT_EQ(OpenDevice(), 0u);
    EXPECT_TRUE(m_manager.m_opened.empty());
    // Cancelling is told apart from a failure by the absence of an error, as both answer 0.
    EXPECT_EQ(m_error.GetError(), nullptr);
}

// A time-out that KMX2_SetProtocolStackSettings refuses is refused with its code before the
// device is opened, and is not remembered.
TEST_F(DialogManagerTest, ATimeOutTheExportsRefuseIsRefusedBeforeAnythingIsOpened)
{
    // The two values lie just outside the accepted range of 1 to 65535.
    for (const char* timeout : {"0", "65536"})
    {
        m_host.AddStep([timeout](CDialogViewModel& dialog) {
            dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, timeout);
            dialog.OnButton(1);
        });
        // A fresh error for each pass, so that the code left by the first value cannot stand in
        // for a missing one from the second.
        m_error = CErrorInfo();
        EXPECT_EQ(OpenDevice(), 0u) << timeout;
        EXPECT_EQ(m_error.GetErrorCode(), ErrorCode::kBadParameter) << timeout;
    }
    EXPECT_TRUE(m_manager.m_opened.empty());
    m_host.AddStep([](CDialogViewModel& dialog) {
        // The dialog starts at the interface's 500 again, so neither refused value was stored.
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kTimeoutEdit).text, "500");
        // The largest accepted value has to arrive in the settings call unchanged.
        dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, "65535");
        dialog.OnButton(1);
    });
    EXPECT_EQ(OpenDevice(), kOpened);
    ASSERT_EQ(m_manager.m_settings.size(), 1u);
    EXPECT_EQ(m_manager.m_settings[0].timeout, 65535u);
}

// Three dialogs run in a row on the same settings root: the first is accepted with 250, and the
// other two show what was kept of it.
TEST_F(DialogManagerTest, TheAcceptedTimeOutIsAppliedAndStartsTheNextDialog)
{
    m_host.AddStep([](CDialogViewModel& dialog) {
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kTimeoutEdit).text, "500");
        // P2 and 57600 are not the preselected entries, so the expectations below can be met just
        // by the user's choice.
        SelectText(dialog, COpenDeviceDlg::kPortList, "P2");
        SelectText(dialog, COpenDeviceDlg::kBaudrateList, "57600");
        dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, "250");
        // Leaving the edit field comes before the button here, as it does when a user clicks. The
        // time-out test above presses the button without it.
        dialog.OnFocusLost(COpenDeviceDlg::kTimeoutEdit);
        dialog.OnButton(1);
    });
    EXPECT_EQ(OpenDevice(), kOpened);
    EXPECT_EQ(m_manager.m_opened, (std::vector<Names>{{"DRIVE 3", "DEV_B", "S", "I2", "P2"}}));
    ASSERT_EQ(m_manager.m_settings.size(), 1u);
    // The settings must go to the handle that the open just returned, hence after the open.
    EXPECT_EQ(m_manager.m_settings[0].handle, kOpened);
    EXPECT_EQ(m_manager.m_settings[0].baudrate, 57600u);
    EXPECT_EQ(m_manager.m_settings[0].timeout, 250u);
    EXPECT_TRUE(m_manager.m_settings[0].changeOnly);
    EXPECT_EQ(m_error.GetError(), nullptr);

    // The next dialog starts at 250; a cancelled one changes nothing.
    m_host.AddStep([](CDialogViewModel& dialog) {
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kTimeoutEdit).text, "250");
        dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, "900");
        dialog.OnButton(2);
    });
    // This step presses no button, and the launcher still answers 0 without an error. It shows 250
    // and not 900, so the cancelled dialog stored nothing.
    m_host.AddStep([](CDialogViewModel& dialog) {
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kTimeoutEdit).text, "250");
    });
    EXPECT_EQ(OpenDevice(), 0u);
    EXPECT_EQ(OpenDevice(), 0u);
    EXPECT_EQ(m_host.GetDialogsRun(), (std::vector<int>{7686, 7686, 7686}));
    EXPECT_EQ(m_manager.m_opened.size(), 1u);
    EXPECT_EQ(m_error.GetError(), nullptr);
}

// The open succeeds and the settings then fail. The launcher has to close the new handle, answer 0
// and give back the code of the settings call, since the caller never receives a handle that it
// could close.
TEST_F(DialogManagerTest, RefusedSettingsCloseTheHandleAndReportTheirError)
{
    m_manager.m_settingsError = ErrorCode::kConfiguringPortSettings;
    m_host.AddStep([](CDialogViewModel& dialog) { dialog.OnButton(1); });
    EXPECT_EQ(OpenDevice(), 0u);
    EXPECT_EQ(m_manager.m_closed, std::vector<uint32_t>{kOpened});
    EXPECT_EQ(m_error.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
}

// A null manager is answered with 0 or false before a dialog is shown, and without setting an
// error. A caller therefore cannot learn this cause from the error object.
TEST_F(DialogManagerTest, WithoutKmxManagerNoDialogIsShown)
{
    EXPECT_EQ(m_dialogs.OpenDeviceDlg(nullptr, {"DRIVE 3"}, &m_error), 0u);
    EXPECT_EQ(m_dialogs.OpenDriveDlg(nullptr, "DRIVE 3", {"KORA2"}, kStackHandle, &m_error), 0u);
    EXPECT_EQ(m_dialogs.OpenSubDeviceDlg(nullptr, "DRIVE 3", kGatewayHandle, &m_error), 0u);
    EXPECT_FALSE(m_dialogs.SetGatewayBitRate(nullptr, kGatewayHandle, "500000", &m_error));
    EXPECT_TRUE(m_host.GetDialogsRun().empty());
    EXPECT_EQ(m_error.GetError(), nullptr);
}

// A host that runs no dialog, as one refuses a dialog asked for from inside another's loop.
class CRefusingHost : public IUiHost
{
public:
    // Takes the place of the host set before and remembers it. The destructor puts that one back,
    // so hosts must be destroyed in the reverse of the order in which they were set.
    CRefusingHost() : m_previous(SetUiHost(this)) {}
    ~CRefusingHost() override { SetUiHost(m_previous); }
    // A result of 0 says that no dialog ran. The launchers must not take it for a cancel, which
    // would leave the error empty.
    int RunModal(CDialogViewModel&) override { return 0; }
    int ShowMessage(const SMessageBoxRequest&) override { return 1; }
    int ShowText(const STextViewRequest&) override { return 1; }
    int ShowHtml(const SHtmlViewRequest&) override { return 1; }
    bool PickFolder(SFolderPickRequest&) override { return false; }
    bool StartDrag(const SDragRequest&) override { return true; }

private:
    IUiHost* m_previous;
};

TEST_F(DialogManagerTest, ADialogTheHostCannotRunIsAnInternalError)
{
    // Set after the fixture's own host, so it is the one in force until the end of this test.
    CRefusingHost host;
    // Each lambda has a type of its own. Wrapping them in the same std::function type lets the
    // compiler deduce one list for the loop.
    const auto launchers = {
        std::function<uint32_t(CErrorInfo*)>(
            [&](CErrorInfo* error) { return m_dialogs.OpenDeviceDlg(&m_manager, {"DRIVE 3"}, error); }),
        std::function<uint32_t(CErrorInfo*)>([&](CErrorInfo* error) {
            return m_dialogs.OpenDriveDlg(&m_manager, "DRIVE 3", {"KORA2"}, kStackHandle, error);
        }),
        std::function<uint32_t(CErrorInfo*)>([&](CErrorInfo* error) {
            return m_dialogs.OpenSubDeviceDlg(&m_manager, "DRIVE 3", kGatewayHandle, error);
        }),
    };
    for (const auto& launch : launchers)
    {
        // Each launcher gets an empty error, so the code found must be its own.
        CErrorInfo error;
        EXPECT_EQ(launch(&error), 0u);
        EXPECT_EQ(error.GetErrorCode(), ErrorCode::kInternal);
    }
    EXPECT_TRUE(m_manager.m_opened.empty());
}

// The dialogs run in the order drive, PLC and a cancelled PLC. The chosen name is seen in the open
// call and the chosen node in the layer parameter set for it.
TEST_F(DialogManagerTest, DriveAndPlcDialogsOpenTheChosenNameAtTheChosenNode)
{
    m_host.AddStep([](CDialogViewModel& dialog) {
        // The first of the names passed in is selected at the start.
        EXPECT_EQ(SelectedTextOf(dialog, COpenDriveDlg::kNameList), "KORA2");
        SelectText(dialog, COpenNamedNodeDlg::kNodeIdList, "Node 42");
        dialog.OnButton(1);
    });
    EXPECT_EQ(m_dialogs.OpenDriveDlg(&m_manager, "DRIVE 3", {"KORA2", "KORA4"}, kStackHandle, &m_error), kOpened);
    m_host.AddStep([](CDialogViewModel& dialog) {
        EXPECT_EQ(SelectedTextOf(dialog, COpenPlcDlg::kNameList), "KORA4 P");
        // Accepted without choosing a node, so the start value of 1 is what gets recorded below.
        dialog.OnButton(1);
    });
    EXPECT_EQ(m_dialogs.OpenPlcDlg(&m_manager, "DRIVE 3", {"KORA4 P"}, kStackHandle, &m_error), kOpened);
    m_host.AddStep([](CDialogViewModel& dialog) { dialog.OnButton(2); });
    EXPECT_EQ(m_dialogs.OpenPlcDlg(&m_manager, "DRIVE 3", {"KORA4 P"}, kStackHandle, &m_error), 0u);

    EXPECT_EQ(m_host.GetDialogsRun(), (std::vector<int>{7684, 7685, 7685}));
    const CStdStr stack = std::to_string(kStackHandle);
    // Two entries for three dialogs: the cancelled one opened nothing.
    EXPECT_EQ(m_manager.m_opened, (std::vector<Names>{{"DRIVE 3", "KORA2", stack}, {"DRIVE 3", "KORA4 P", stack}}));
    // "Node 42" must arrive as the number 42.
    EXPECT_EQ(m_manager.m_layerParameters,
              (std::vector<std::pair<CStdStr, uint8_t>>{{"NodeId", 42}, {"NodeId", 1}}));
}

// Both stack names count as a serial gateway and must lead to the same dialog, open call and
// command.
TEST_F(DialogManagerTest, TheSubDeviceDialogOpensTheChoiceAndSetsTheGatewaysBitRate)
{
    for (const char* stack : {"ZELTO SERIAL V2", "ZELTO_RS232"})
    {
        m_manager.m_gatewayStack = stack;
        m_host.AddStep([](CDialogViewModel& dialog) {
            // The names come in a fixed order that is not alphabetical, unlike the sorted devices
            // of the open-device dialog.
            EXPECT_EQ(ControlOf(dialog, COpenSubDeviceDlg::kDeviceList).items, (Names{"KORA4", "KORA2", "KORA"}));
            EXPECT_EQ(ControlOf(dialog, COpenSubDeviceDlg::kProtocolStackList).items, Names{"CANopen"});
            EXPECT_EQ(ControlOf(dialog, COpenSubDeviceDlg::kBitRateList).items,
                      (Names{"1000000", "800000", "500000", "250000", "125000", "50000", "20000"}));
            SelectText(dialog, COpenSubDeviceDlg::kDeviceList, "KORA2");
            // The chosen text "250000" has to reach the gateway as the number 250000, which the
            // command record confirms.
            SelectText(dialog, COpenSubDeviceDlg::kBitRateList, "250000");
            dialog.OnButton(1);
        });
        EXPECT_EQ(m_dialogs.OpenSubDeviceDlg(&m_manager, "DRIVE 3", kGatewayHandle, &m_error), kOpened) << stack;
    }
    const CStdStr gateway = std::to_string(kGatewayHandle);
    EXPECT_EQ(m_manager.m_opened,
              (std::vector<Names>{{"DRIVE 3", "KORA2", "CANopen", gateway}, {"DRIVE 3", "KORA2", "CANopen", gateway}}));
    // Each accepted dialog sends one command with this id and the bit rate as input 0. Two passes
    // therefore give two equal entries.
    const std::pair<uint32_t, uint32_t> set{KmxCommandId::Gateway::kSetGatewaySetting, 250000};
    EXPECT_EQ(m_manager.m_commands, (std::vector<std::pair<uint32_t, uint32_t>>{set, set}));

    // Cancelled: nothing opened.
    EXPECT_EQ(m_dialogs.OpenSubDeviceDlg(&m_manager, "DRIVE 3", kGatewayHandle, &m_error), 0u);
    EXPECT_EQ(m_manager.m_opened.size(), 2u);
}

// The launcher reads the gateway's stack name before it shows anything. An unsuitable gateway is
// thus refused with an error, and not with a dialog that could not be used.
TEST_F(DialogManagerTest, TheSubDeviceDialogOnAGatewayThatIsNotSerialIsNotShown)
{
    m_manager.m_gatewayStack = "CANopen";
    EXPECT_EQ(m_dialogs.OpenSubDeviceDlg(&m_manager, "DRIVE 3", kGatewayHandle, &m_error), 0u);
    EXPECT_EQ(m_error.GetErrorCode(), ErrorCode::kFunctionNotSupported);
    // A gateway handle whose stack cannot be read.
    CErrorInfo error;
    // One above the gateway handle is a handle the fake does not know. Its kHandleNotValid must
    // come through and not be replaced by kFunctionNotSupported.
    EXPECT_EQ(m_dialogs.OpenSubDeviceDlg(&m_manager, "DRIVE 3", kGatewayHandle + 1, &error), 0u);
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kHandleNotValid);
    EXPECT_TRUE(m_host.GetDialogsRun().empty());
    EXPECT_TRUE(m_manager.m_opened.empty());
}

// With the 0x prefix the text is read as hexadecimal: 0x7A120 is 7 * 65536 + 41248 = 500000.
// Without it the text is decimal.
TEST_F(DialogManagerTest, TheGatewayBitRateIsReadAsHexadecimalOrDecimal)
{
    struct SCase
    {
        const char* text;
        bool sent;
        uint32_t bitRate;
    };
    const SCase cases[] = {
        {"0x7A120", true, 500000}, {"250000", true, 250000}, {"0xF4240", true, 1000000},
        {"fast", false, 0},        {"0x7G", false, 0},       {"5000000000", false, 0},
    };
    for (const SCase& c : cases)
    {
        // The manager is shared by the rows, so the commands of the row before have to go first.
        m_manager.m_commands.clear();
        CErrorInfo error;
        // The error is filled beforehand. A successful call must clear it, and a refused text must
        // replace it with kBadParameter.
        error.SetError(ErrorCode::kInternal);
        EXPECT_EQ(m_dialogs.SetGatewayBitRate(&m_manager, kGatewayHandle, c.text, &error), c.sent) << c.text;
        if (c.sent)
        {
            ASSERT_EQ(m_manager.m_commands.size(), 1u) << c.text;
            EXPECT_EQ(m_manager.m_commands[0].first, KmxCommandId::Gateway::kSetGatewaySetting);
            EXPECT_EQ(m_manager.m_commands[0].second, c.bitRate) << c.text;
            EXPECT_EQ(error.GetError(), nullptr) << c.text;
        }
        else
        {
            EXPECT_TRUE(m_manager.m_commands.empty()) << c.text;
            EXPECT_EQ(error.GetErrorCode(), ErrorCode::kBadParameter) << c.text;
        }
    }
    // The command's error is given back.
    m_manager.m_commandError = 0x06090030;
    // The text is a valid number, so the failure can come just from the command. Its code is
    // expected unchanged and not turned into kBadParameter.
    EXPECT_FALSE(m_dialogs.SetGatewayBitRate(&m_manager, kGatewayHandle, "125000", &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x06090030u);
}
}
